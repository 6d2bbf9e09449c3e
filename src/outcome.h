// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an operation that can fail gives back: what it made, or the one message that tells why
// not. The operation that decides on the message shows it; its callers only read it.

#include <QString>

#include <optional>
#include <utility>

// What an operation makes that only does something.
struct Done
{
};

template <typename T>
class Outcome
{
public:
    static Outcome made(T value) { return Outcome(std::move(value), QString()); }
    static Outcome failed(QString message) { return Outcome(std::nullopt, std::move(message)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only for an outcome that is ok().
    const T &value() const { return *m_value; }
    // Empty for an outcome that is ok().
    const QString &message() const { return m_message; }

private:
    Outcome(std::optional<T> value, QString message)
        : m_value(std::move(value))
        , m_message(std::move(message))
    {
    }

    std::optional<T> m_value;
    QString m_message;
};
