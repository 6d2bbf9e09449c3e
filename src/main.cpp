// SPDX-License-Identifier: GPL-3.0-or-later
#include "recovery/recovery.h"
#include "startup.h"
#include "workspace/frame.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// --help and --version answer without a display: a QCoreApplication, which needs none, reads them
// before the QApplication is made. Anything else (Qt's own options among them) waits for Qt to
// take its part first.
bool answeredWithoutDisplay(int argc, char *argv[])
{
    const auto asksForText = [](const char *argument) {
        for (const char *option : {"--help", "-h", "-?", "--version", "-v"}) {
            if (std::strcmp(argument, option) == 0)
                return true;
        }
        return false;
    };
    if (std::none_of(argv + 1, argv + argc, asksForText))
        return false;
    int count = argc;
    const QCoreApplication early(count, argv);
    const CommandLine command = ParseCommandLine(QCoreApplication::arguments());
    if (command.exitStatus != 0)
        return false;
    std::fputs(command.standardOutput.toLocal8Bit().constData(), stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredWithoutDisplay(argc, argv))
        return 0;
    // Qt takes its own options (-platform, -display, ...) out of the arguments here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvet-text"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvet-text"));

    const CommandLine command = ParseCommandLine(QCoreApplication::arguments());
    if (command.exitStatus) {
        std::fputs(command.standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(command.standardError.toLocal8Bit().constData(), stderr);
        return *command.exitStatus;
    }

    recovery::EndOnSignals();
    recovery::FollowSessionManager();
    frmMDI frame;
    StartUp(frame, command.files);
    return QApplication::exec();
}
