// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A text put into a document of the widget's while the program does other work: the widget's
// loader takes the bytes piece by piece, on another thread, and the text area then takes the
// document as it stands (TextArea::setLoadedText). No copy of the whole text is made beside it.

#include <QtGlobal>

#include <optional>
#include <string_view>

class ILoader;

class TextLoader
{
public:
    // Room for a text of about `expected` bytes and the typing room beyond it; nothing when there
    // is no memory for it. Made on the main thread, with the application's widgets.
    static std::optional<TextLoader> make(qsizetype expected);

    TextLoader(TextLoader &&other) noexcept;
    TextLoader &operator=(TextLoader &&other) noexcept;
    TextLoader(const TextLoader &) = delete;
    TextLoader &operator=(const TextLoader &) = delete;
    ~TextLoader();

    // Puts the next bytes after those added so far; false when the widget had no memory for
    // them. From one thread at a time: the document is no widget's until the text area takes it.
    [[nodiscard]] bool add(std::string_view bytes);
    qsizetype size() const { return m_size; }

private:
    friend class TextArea;
    explicit TextLoader(ILoader *loader);
    // The widget's document with the bytes added, with one reference, which goes to the taker.
    void *takeDocument();

    ILoader *m_loader = nullptr;
    qsizetype m_size = 0;
};
