// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the fuzz target once over each file named, or each file in the folders named, for
// compilers without libFuzzer.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

// The command line becomes a series of calls to the fuzz target, with folder arguments walked
// without going into their subfolders. An input that cannot be read ends the whole run with exit
// code 1, while a promise broken inside the target aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

bool replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (!QFileInfo(argument).isDir()) {
            if (!replay(argument))
                return 1;
            ++count;
            continue;
        }
        QDirIterator files(argument, QDir::Files);
        while (files.hasNext()) {
            if (!replay(files.next()))
                return 1;
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    // Having run nothing counts as failure, so an empty folder or a command line with no arguments
    // cannot pass for a good run.
    return count > 0 ? 0 : 1;
}
