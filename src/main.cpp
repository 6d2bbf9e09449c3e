// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"
#include "workspace/frame.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvet-text"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvet-text"));

    frmMDI frame;
    StartUp(frame);
    return QApplication::exec();
}
