// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance.h"

#include "platform/platform.h"
#include "platform/sessionbus.h"
#include "startup.h"
#include "workspace/frame.h"

#include <QApplication>
#include <QList>
#include <QTimer>

#include <chrono>

namespace instance {

namespace {

using namespace std::chrono_literals;

// How long a launch waits for the running copy before it starts on its own.
constexpr auto kHandOverTimeout = 1000ms;
// While a modal dialog is up, handed-over files wait for it to close.
constexpr auto kModalRetry = 100ms;

struct Launch
{
    QStringList paths;
    QString activationToken;
};

QString &activationToken()
{
    static QString token;
    return token;
}

QList<Launch> &pendingLaunches()
{
    static QList<Launch> launches;
    return launches;
}

bool &opening()
{
    static bool busy = false;
    return busy;
}

void OpenPendingLaunches()
{
    // Opening under a modal dialog (a close prompt, the file dialog) would change the windows
    // that dialog is about; opening inside our own loop would reorder the launches.
    if (opening())
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kModalRetry, QCoreApplication::instance(), &OpenPendingLaunches);
        return;
    }
    opening() = true;
    while (!pendingLaunches().isEmpty()) {
        const Launch launch = pendingLaunches().takeFirst();
        frmMDI *frame = workspace::frame();
        if (!frame)
            break;
        platform::services().activate(frame, launch.activationToken);
        OpenNamedFiles(launch.paths);
    }
    opening() = false;
}

// Our own launches send only absolute paths, resolved where they started, each perhaps after a
// "+LINE"; anything else (an option, a relative name) did not come from one and is refused whole.
bool AcceptLaunch(const QStringList &arguments, const QString &token)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const bool path = arguments[i].startsWith(QLatin1Char('/'));
        const bool lineOfNext = LineMarker(arguments[i]) && i + 1 < arguments.size()
                                && arguments[i + 1].startsWith(QLatin1Char('/'));
        if (!path && !lineOfNext)
            return false;
    }
    pendingLaunches().append({arguments, token});
    // The launch is answered first, so that it can end at once whatever the files bring up.
    QTimer::singleShot(0, QCoreApplication::instance(), &OpenPendingLaunches);
    return true;
}

// A bus name element holds only letters, digits and '_': anything else is written as _XX.
QString NameElement(const QString &text)
{
    QString element;
    for (const QChar ch : text) {
        if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
            element.append(ch);
        else
            element.append(QStringLiteral("_%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')));
    }
    return element;
}

} // namespace

void KeepActivationToken()
{
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    activationToken() = token;
}

QString ServiceName()
{
    // The desktop entry is zelvet-text.desktop; a bus name needs a domain and takes no '-'. One
    // user's session bus may serve several desktops, so the display is part of the name.
    const QString platformName = QGuiApplication::platformName();
    QString display;
    if (platformName == QLatin1String("xcb")) {
        display = qEnvironmentVariable("DISPLAY");
        // ":0" and ":0.0" are the same display.
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
    } else if (platformName.startsWith(QLatin1String("wayland"))) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    }
    return QStringLiteral("org.zelvet.zelvet_text.") + NameElement(platformName + display);
}

bool HandedOver(const CommandLine &command)
{
    if (command.newInstance)
        return false;
    const QString name = ServiceName();
    switch (platform::ClaimSession(name, &AcceptLaunch)) {
    case platform::SessionClaim::Claimed:
    case platform::SessionClaim::NoBus:
        return false;
    case platform::SessionClaim::HeldByAnother:
        break;
    }
    // Resolved here: the running copy was started in another folder.
    return platform::HandToSessionOwner(name, ResolvedFiles(command.files, command.lines), activationToken(),
                                       kHandOverTimeout);
}

} // namespace instance
