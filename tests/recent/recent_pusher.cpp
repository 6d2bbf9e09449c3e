// SPDX-License-Identifier: GPL-3.0-or-later
// One copy of the editor's store traffic: pushes count paths and writes one key of its own per
// path. Fails when any write failed.
#include "recent/recent.h"
#include "recent/settings.h"
#include "scriptedplatform.h"

#include <QCoreApplication>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    const QString tag = args[1];
    const int count = args[2].toInt();
    ScriptedPlatform platform;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/%1/file %2").arg(tag).arg(i);
        recent::PushRecentFile(path);
        recent::WriteSetting(QStringLiteral("Tarvix"), QStringLiteral("Writers"), tag + QString::number(i), path);
        // A copy of the editor writes when its user opens or saves a file, never back to back
        // for a second on end: with no pause, one copy retaking the lock at once could keep the
        // other waiting past its limit on a busy machine.
        QThread::msleep(3);
    }
    for (const ScriptedPlatform::Message &message : platform.messages)
        qWarning("write failed: %s", qPrintable(message.text));
    return platform.messages.isEmpty() ? 0 : 1;
}
