// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session bus: claiming this session's name, and handing a launch to the copy that holds it.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace platform {

// Takes a launch's arguments and activation token; false refuses them and the caller is told so.
using LaunchReceiver = std::function<bool(const QStringList &arguments, const QString &activationToken)>;

enum class SessionClaim { Claimed, HeldByAnother, NoBus };

// Asks the session bus for `serviceName` for this process; once it is ours, each launch handed to
// it reaches `receiver`, and only from a process of the same user.
SessionClaim ClaimSession(const QString &serviceName, LaunchReceiver receiver);

// Hands a launch to the process that holds `serviceName`; true once it has taken it. False when
// it refused, is gone, or has not answered within `timeout`, after which it would refuse it too.
bool HandToSessionOwner(const QString &serviceName, const QStringList &arguments,
                        const QString &activationToken, std::chrono::milliseconds timeout);

} // namespace platform
