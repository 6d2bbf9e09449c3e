// SPDX-License-Identifier: GPL-3.0-or-later
// Another running copy in the middle of a write: holds the lock file named on its command line,
// says "held" once it has it, and lets go when its standard input closes.
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    QLockFile lock(args[1]);
    if (!lock.tryLock(0))
        return 1;
    std::puts("held");
    std::fflush(stdout);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    input.readAll();
    return 0;
}
