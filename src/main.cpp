// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance.h"
#include "platform/platform.h"
#include "recovery/recovery.h"
#include "startup.h"
#include "workspace/frame.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

bool isDoubleDash(const char *argument)
{
    return std::strcmp(argument, "--") == 0;
}

// --help, --version and a wrong option answer without a display: a QCoreApplication, which needs
// none, reads them before the QApplication is made. Without a display the whole command line is
// read here, Qt's own options included; with one, they wait for Qt to take its part first.
std::optional<int> answeredWithoutDisplay(int argc, char *argv[])
{
    const auto asksForText = [](const char *argument) {
        for (const char *option : {"--help", "-h", "-?", "--version", "-v"}) {
            if (std::strcmp(argument, option) == 0)
                return true;
        }
        return false;
    };
    char **const end = std::find_if(argv + 1, argv + argc, isDoubleDash);
    const bool display = platform::DisplayReachable(argc, argv);
    if (display && std::none_of(argv + 1, end, asksForText))
        return std::nullopt;
    int count = argc;
    const QCoreApplication early(count, argv);
    const CommandLine command = ParseCommandLine(QCoreApplication::arguments());
    if (display && command.exitStatus != 0)
        return std::nullopt;
    std::fputs(command.standardOutput.toLocal8Bit().constData(), stdout);
    std::fputs(command.standardError.toLocal8Bit().constData(), stderr);
    if (command.exitStatus)
        return *command.exitStatus;
    std::fputs("Zelvet Text needs a graphical session: no display could be reached.\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = answeredWithoutDisplay(argc, argv))
        return *status;
    // Qt takes its own options (-platform, -display, ...) out of the arguments, but only from
    // those before "--": what follows it is file names, whatever they look like.
    char **const doubleDash = std::find_if(argv + 1, argv + argc, isDoubleDash);
    std::vector<char *> forQt(argv, doubleDash);
    forQt.push_back(nullptr);
    int qtCount = int(forQt.size()) - 1;
    instance::KeepActivationToken();
    QApplication app(qtCount, forQt.data());
    QApplication::setApplicationName(QStringLiteral("zelvet-text"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvet-text"));

    QStringList arguments = QCoreApplication::arguments();
    QStringList undecodable;
    for (char **argument = argv + 1; argument < argv + argc; ++argument) {
        const QString decoded = QString::fromLocal8Bit(*argument);
        if (argument >= doubleDash)
            arguments.append(decoded);
        if (decoded.toLocal8Bit() != QByteArrayView(*argument))
            undecodable.append(decoded);
    }
    const CommandLine command = ParseCommandLine(arguments);
    if (command.exitStatus) {
        std::fputs(command.standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(command.standardError.toLocal8Bit().constData(), stderr);
        return *command.exitStatus;
    }

    // A name that cannot be handed over as text is told of by a frame of this launch's own.
    if (undecodable.isEmpty() && instance::HandedOver(command))
        return 0;

    recovery::EndOnSignals();
    recovery::FollowSessionManager();
    // Only now, once no running copy took them: its text goes in while the frame is made.
    PreloadNamedFiles(command.files, undecodable);
    frmMDI frame;
    StartUp(frame, command.files, undecodable, command.lines);
    return QApplication::exec();
}
