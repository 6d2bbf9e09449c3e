// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"
#include "workspace/frame.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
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

    frmMDI frame;
    StartUp(frame, command.files);
    return QApplication::exec();
}
