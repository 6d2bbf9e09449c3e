// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskfiles.h"
#include "recent/settings.h"
#include "recent/storefile.h"
#include "scriptedplatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using recent::ReadSection;
using recent::ReadSetting;
using recent::SettingEntry;
using recent::WriteSetting;

namespace {

// Exercises the settings store through ReadSetting, ReadSection and WriteSetting on real files
// below a temporary configuration folder. A test plants a store, or something in its place, reads
// and writes by those calls, then compares values, bytes on the disk and the messages the scripted
// platform recorded. init has to run first: it points XDG_CONFIG_HOME at a new folder and resets
// the warning that is told once, which would otherwise carry over between tests. salvage and
// cleanForm together check that a rewritten store holds nothing unreadable, and the last test sets
// two processes on one store.
QString app() { return QStringLiteral("Tarvix"); }
QString recentSection() { return QStringLiteral("Recent Files"); }

// The file as it reads when nothing in it is damaged.
QByteArray cleanForm(const QByteArray &bytes)
{
    QByteArray lines;
    // Splitting "a\n\nb" gives "a", "" and "b"; the empty piece is dropped and the others get
    // their break back, so the result is "a\nb\n". Blank lines vanish, and a last line without a
    // break gains one.
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.isEmpty())
            lines += line + '\n';
    }
    return lines;
}

// Drops the keys, so a comparison with the result checks the values and their order, not which key
// holds which value.
QStringList sectionValues()
{
    QStringList values;
    for (const SettingEntry &entry : ReadSection(app(), recentSection()))
        values.append(entry.second);
    return values;
}

// What sits at a path, a link not followed: its type, and for a link its target and the type
// of what that names.
QString nodeAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Any failure of lstat reads as "nothing", so a link whose target is gone comes out as a link
    // to that path, followed by "nothing".
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("nothing");
    // The target is described by a second pass, so a link to a pipe at /t/blocker reads "link to
    // /t/blocker, fifo". The recursion needs a chain of links that ends. Both arguments go into
    // one arg call, so a percent sign in the path is not taken for a place marker.
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to %1, %2").arg(QFile::symLinkTarget(path), nodeAt(QFile::symLinkTarget(path)));
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("socket");
    // st_rdev is the device the node stands for, not the file system it lies on: a node made with
    // makedev(1, 3) reads "character device 1:3".
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("character device %1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    // Two files of the same length give the same string, so a test that cares about the bytes has
    // to compare them as well.
    return QStringLiteral("file of %1 bytes").arg(info.st_size);
}

// A socket bound at path, left behind when the descriptor closes.
bool makeSocket(const QString &path)
{
    // Zeroed as a whole, so the path copied in below without its NUL still ends in one.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The comparison leaves room for the closing NUL: with Linux's 108-byte sun_path a name of 107
    // bytes passes and one of 108 is refused.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind is what creates the node in the file system, and it is tried only with a valid
    // descriptor.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    // Closing does not unlink the node, so the socket stays at the path with nobody listening.
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// A readable section with RecentFile1=/a, padded with comment lines to exactly size bytes.
QByteArray storeOfSize(qsizetype size)
{
    // These two lines are 15 bytes each, so the result has at least 30 bytes even when a smaller
    // size is asked for.
    QByteArray bytes("[Recent Files]\nRecentFile1=/a\n");
    while (bytes.size() < size) {
        // For 1 MiB, 1048576 - 30 = 1048546 bytes are left to fill: 262 lines of 4000 bytes and a
        // last one of 546.
        const qsizetype line = std::min<qsizetype>(size - bytes.size(), 4000);
        // A comment line needs two bytes, the hash and the break, so a remainder of one byte
        // becomes a bare break. Otherwise line - 2 filler characters make the length come out
        // exactly.
        bytes += line == 1 ? QByteArray("\n") : '#' + QByteArray(line - 2, 'x') + '\n';
    }
    return bytes;
}

} // namespace

// What failedWritesTellOnce puts in the way of a write. FileForFolder takes the place of the
// configuration folder; the other values describe what sits at the store's own path.
enum class InTheWay { FileForFolder, Folder, Fifo, Socket, Device, LinkToFifo };
// Makes the enum usable as a column of test data; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(InTheWay)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after a test function, and again for each of its data
    // rows, so no row sees the store another row left.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the test of the same name. It runs before init,
    // so its rows cannot use m_config or storePath().
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void keysListInFirstWrittenOrder();
    void absentReadsAsEmpty_data();
    void absentReadsAsEmpty();
    void damagedFileReadsWhatItCan_data();
    void damagedFileReadsWhatItCan();
    void specialFileReadsAsEmpty();
    void valueLongerThanAPathIsDamage_data();
    void valueLongerThanAPathIsDamage();
    void storeOverTheCapReadsAsEmpty_data();
    void storeOverTheCapReadsAsEmpty();
    void failedWritesTellOnce_data();
    void failedWritesTellOnce();
    void writeCutShortKeepsTheStore();
    void writeFollowsALinkToAFile();
    void twoProcessesWriteAtOnce();

private:
    // Asks for the path at each call instead of keeping it, because some tests change
    // XDG_CONFIG_HOME after init has run.
    QString storePath() const { return recent::SettingsFilePath(app()); }

    // Optional, so that init can make a new folder for a row and cleanup can delete it with its
    // content.
    std::optional<QTemporaryDir> m_config;
    std::optional<ScriptedPlatform> m_platform;
};

void TestSettings::init()
{
    m_config.emplace();
    QVERIFY(m_config->isValid());
    // Has to be set before any settings call of the test, or the user's own configuration would be
    // read and written.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    m_platform.emplace();
    recent::ResetSettingsWarning();
}

void TestSettings::cleanup()
{
    // Taken down in the reverse order of init; the folder and what the test left in it go last.
    m_platform.reset();
    m_config.reset();
}

void TestSettings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Blanks around a value are not part of it when a store is read: a later row takes
    // "RecentFile1 = /b" for "/b". Blanks that do belong to the value must therefore be stored in
    // a way that survives this.
    QTest::newRow("blanks at both ends") << QStringLiteral("  /tmp/a b.txt  ");
    QTest::newRow("tab at both ends") << QStringLiteral("\t/x\t");
    QTest::newRow("only a blank") << QStringLiteral(" ");
    // An empty value is still a present key: the test asks with "default" as the fallback and must
    // get the empty string back. A null QString compares equal to an empty one.
    QTest::newRow("empty") << QString();
    QTest::newRow("format characters") << QStringLiteral("/a=b;c#d[e]f/g=;#[]");
    QTest::newRow("leading hash") << QStringLiteral("# not a comment");
    // Stored at the start of a line this would be a section header; as a value it must not open a
    // section.
    QTest::newRow("leading bracket") << QStringLiteral("[Recent Files]");
    // The value has a backslash before n and before s, a double one, and a single one at its end.
    // Read as escapes without having been escaped, these would turn into other characters or run
    // into the line end.
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\n\\s\\\\end\\");
    // Written raw, these breaks would split the entry over several lines, and "second" would be a
    // line without a key.
    QTest::newRow("line breaks") << QStringLiteral("first\nsecond\r\nthird\r");
    QTest::newRow("unicode") << QStringLiteral("/home/zoë/日本語/ﬁle 😀.txt");
    QTest::newRow("looks like a key line") << QStringLiteral("RecentFile2=/other");
}

void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"), value);
    // A second key follows the one under test, so a value that spills over its line would damage
    // or hide this entry and be noticed.
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("/after"));

    // None of the rows has the value "default", so a key that was lost cannot pass for one that
    // was read.
    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("default")), value);
    const QList<SettingEntry> expected{{QStringLiteral("RecentFile1"), value},
                                       {QStringLiteral("RecentFile2"), QStringLiteral("/after")}};
    QCOMPARE(ReadSection(app(), recentSection()), expected);
    QVERIFY(m_platform->messages.isEmpty());
}

void TestSettings::keysListInFirstWrittenOrder()
{
    // The order 1, 3, 4, 2 is not the sorted one, so a store that sorted its keys would fail the
    // comparison below.
    for (const char *key : {"RecentFile1", "RecentFile3", "RecentFile4", "RecentFile2"})
        WriteSetting(app(), recentSection(), QLatin1String(key), QString::fromLatin1(key).toLower());
    // Replacing a value must leave its key in second place rather than move it to the end.
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile3"), QStringLiteral("replaced"));
    // The same key name in another section, and below in another application's file, must not
    // touch the value written first.
    WriteSetting(app(), QStringLiteral("Other"), QStringLiteral("RecentFile1"), QStringLiteral("other section"));
    WriteSetting(QStringLiteral("Another"), recentSection(), QStringLiteral("RecentFile1"),
                 QStringLiteral("other application"));

    const QList<SettingEntry> expected{{QStringLiteral("RecentFile1"), QStringLiteral("recentfile1")},
                                       {QStringLiteral("RecentFile3"), QStringLiteral("replaced")},
                                       {QStringLiteral("RecentFile4"), QStringLiteral("recentfile4")},
                                       {QStringLiteral("RecentFile2"), QStringLiteral("recentfile2")}};
    QCOMPARE(ReadSection(app(), recentSection()), expected);
    QCOMPARE(ReadSetting(app(), QStringLiteral("Other"), QStringLiteral("RecentFile1"), {}),
             QStringLiteral("other section"));
    QCOMPARE(ReadSetting(QStringLiteral("Another"), recentSection(), QStringLiteral("RecentFile1"), {}),
             QStringLiteral("other application"));

    // One readable file per application, and no lock or temporary file left behind.
    QCOMPARE(QDir(m_config->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("Another.conf"), QStringLiteral("Tarvix.conf")}));
    QVERIFY(readBytes(storePath()).startsWith("[Recent Files]\nRecentFile1=recentfile1\n"));
}

void TestSettings::absentReadsAsEmpty_data()
{
    QTest::addColumn<QString>("configHome"); // relative to the temporary folder
    QTest::addColumn<QByteArray>("contents"); // null: no file
    QTest::addColumn<int>("sectionSize");
    QTest::newRow("no folder") << QStringLiteral("missing/deeper") << QByteArray() << 0;
    QTest::newRow("no file") << QString() << QByteArray() << 0;
    // An empty QByteArray that is not null: the file is written with no bytes, where QByteArray()
    // in the rows above writes none.
    QTest::newRow("empty file") << QString() << QByteArray("") << 0;
    QTest::newRow("no section") << QString() << QByteArray("[Other]\nRecentFile1=/x\n") << 0;
    // The section exists and holds one entry, so ReadSection returns 1 while the key asked for
    // still gives the default.
    QTest::newRow("no key") << QString() << QByteArray("[Recent Files]\nRecentFile2=/x\n") << 1;
}

void TestSettings::absentReadsAsEmpty()
{
    QFETCH(QString, configHome);
    QFETCH(QByteArray, contents);
    QFETCH(int, sectionSize);
    // An empty configHome gives the temporary folder itself; "missing/deeper" names a folder below
    // it that does not exist.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(m_config->path()).filePath(configHome)));
    if (!contents.isNull())
        writeBytes(storePath(), contents);

    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("default")),
             QStringLiteral("default"));
    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), {}), QString());
    QCOMPARE(ReadSection(app(), recentSection()).size(), sectionSize);
    // Reading never creates anything.
    QCOMPARE(QFile::exists(storePath()), !contents.isNull());
}

void TestSettings::damagedFileReadsWhatItCan_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("readable"); // the section's values, in order

    QByteArray binary;
    // 37 is odd and so has no factor in common with 256, which makes the 512 steps pass through
    // each byte value exactly twice, starting 11, 48, 85. Line breaks, NUL, brackets and equals
    // signs are thus among them.
    for (int i = 0; i < 512; ++i)
        binary += char((i * 37 + 11) % 256);
    QTest::newRow("binary") << binary << QStringList();
    QTest::newRow("garbage line among keys")
        << QByteArray("[Recent Files]\nRecentFile1=/a\nthis is no key\nRecentFile2=/b\n")
        << QStringList{"/a", "/b"};
    // The file ends in a lone backslash with nothing after it to complete the escape. The whole
    // entry is dropped, not read as "/b".
    QTest::newRow("truncated inside an escape")
        << QByteArray("[Recent Files]\nRecentFile1=/a\nRecentFile2=/b\\") << QStringList{"/a"};
    // The bytes FF and FE occur nowhere in UTF-8. The entry is dropped instead of coming back with
    // replacement characters, which would name a different path.
    QTest::newRow("value not UTF-8")
        << QByteArray("[Recent Files]\nRecentFile1=/\xff\xfe\nRecentFile2=/b\n") << QStringList{"/b"};
    // The literal form keeps the bytes behind the NUL; QByteArray built from a plain char pointer
    // would end at it and the row would test a shorter file.
    QTest::newRow("NUL inside a value")
        << QByteArrayLiteral("[Recent Files]\nRecentFile1=/a\0b\nRecentFile2=/b\n") << QStringList{"/b"};
    QTest::newRow("keys before any section")
        << QByteArray("RecentFile1=/x\n[Recent Files]\nRecentFile2=/b\n") << QStringList{"/b"};
    // "[Other" lacks its closing bracket, yet it ends the section before it: RecentFile2 must not
    // be counted among the recent files.
    QTest::newRow("broken header keeps its keys out")
        << QByteArray("[Recent Files]\nRecentFile1=/a\n[Other\nRecentFile2=/lost\n") << QStringList{"/a"};
    // One entry comes back, not two, and the blanks around the equals sign belong to neither key
    // nor value.
    QTest::newRow("key written twice keeps the last value")
        << QByteArray("[Recent Files]\nRecentFile1=/a\nRecentFile1 = /b\n") << QStringList{"/b"};
    // Both parts count as one section, in file order, although another section lies between them.
    QTest::newRow("section split in two")
        << QByteArray("[Recent Files]\nRecentFile1=/a\n[X]\nk=v\n[Recent Files]\nRecentFile2=/b\n")
        << QStringList{"/a", "/b"};
    // The CR in front of the LF must not end up in the value, or "/a" would read as "/a\r".
    QTest::newRow("CR LF line ends")
        << QByteArray("[Recent Files]\r\nRecentFile1=/a\r\n# note\r\nRecentFile2=/b\r\n") << QStringList{"/a", "/b"};
}

void TestSettings::damagedFileReadsWhatItCan()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, readable);
    writeBytes(storePath(), contents);

    QCOMPARE(sectionValues(), readable);

    // The first write replaces the damaged file with a clean one that keeps what could be read.
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile3"), QStringLiteral("/c"));
    QVERIFY(m_platform->messages.isEmpty());
    const QByteArray rewritten = readBytes(storePath());
    // salvage finds nothing more to drop in the rewritten file: its result is the file's own lines
    // without blank ones.
    QCOMPARE(recent::storefile::salvage(rewritten), cleanForm(rewritten));
    // RecentFile3 is in none of the rows, so its value is always a new entry and goes last.
    QCOMPARE(sectionValues(), readable + QStringList{"/c"});
}

void TestSettings::specialFileReadsAsEmpty()
{
    // Opening a pipe nobody writes to blocks; reading it must not be tried at all.
    QCOMPARE(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
    // A reader that opened the pipe would hang here, not return a wrong value.
    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("none")),
             QStringLiteral("none"));
    QVERIFY(ReadSection(app(), recentSection()).isEmpty());
}

void TestSettings::valueLongerThanAPathIsDamage_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("readable");
    // No path is longer than 4096 bytes; the length is the value's, in UTF-8, not its escaped form.
    QTest::newRow("4096 bytes") << '/' + QString(4095, QLatin1Char('a')) << true;
    QTest::newRow("4097 bytes") << '/' + QString(4096, QLatin1Char('a')) << false;
    // Stored, these are 8192 bytes because each backslash is doubled, yet the value itself is
    // exactly at the limit.
    QTest::newRow("4096 backslashes, twice that stored") << QString(4096, QLatin1Char('\\')) << true;
    // U+00E9 takes two bytes in UTF-8, so 2049 characters make 4098 bytes: over the limit,
    // although a count of characters would let it pass.
    QTest::newRow("2049 two-byte characters") << QString(2049, QChar(0xe9)) << false;
    // One million bytes and the lines around them stay below the store's cap of 1048576 bytes, so
    // the limit for a single value decides.
    QTest::newRow("a megabyte") << QString(1'000'000, QLatin1Char('m')) << false;
}

void TestSettings::valueLongerThanAPathIsDamage()
{
    QFETCH(QString, value);
    QFETCH(bool, readable);
    // Doubles the backslashes as the store does; the values in these rows need no other escape.
    const QByteArray stored = value.toUtf8().replace('\\', "\\\\");
    // Under the store's size cap: the value alone must be what drops it.
    writeBytes(storePath(), "[Recent Files]\nRecentFile1=/first\nRecentFile2=" + stored + "\nRecentFile3=/third\n");

    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("none")),
             readable ? value : QStringLiteral("none"));
    // A value that is too long takes just its own entry with it; the entries before and after it
    // stay.
    QCOMPARE(sectionValues(), readable ? QStringList({"/first", value, "/third"}) : QStringList({"/first", "/third"}));

    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile4"), QStringLiteral("/fourth"));
    QVERIFY(m_platform->messages.isEmpty());
    // The write above has rewritten the file. A readable value is carried over in the same stored
    // bytes, a dropped one is gone for good.
    QCOMPARE(readBytes(storePath()).contains(stored), readable);
}

void TestSettings::storeOverTheCapReadsAsEmpty_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("readable");
    QTest::newRow("1 MiB") << qsizetype(1 << 20) << true;
    // The cap is inclusive: 1048576 bytes are still read, 1048577 are not.
    QTest::newRow("1 MiB and a byte") << qsizetype((1 << 20) + 1) << false;
}

void TestSettings::storeOverTheCapReadsAsEmpty()
{
    // Only an outside edit or damage makes a store this large.
    QFETCH(qsizetype, size);
    QFETCH(bool, readable);
    writeBytes(storePath(), storeOfSize(size));
    // Guards the test itself: one byte more or less here would test the wrong side of the cap.
    QCOMPARE(QFileInfo(storePath()).size(), size);
    QCOMPARE(sectionValues(), readable ? QStringList{"/a"} : QStringList());

    // The next write replaces a store over the cap; one at the cap would pass it, and is kept.
    const QByteArray before = readBytes(storePath());
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("/b"));
    // The new line "RecentFile2=/b" with its break takes 15 bytes, so a store at the cap would
    // grow to 1048591. The write is refused and reported, and the old bytes stay.
    if (readable) {
        QCOMPARE(m_platform->messages.size(), 1);
        QCOMPARE(m_platform->messages[0].text, QStringLiteral("The recent-file list could not be saved to %1: %2")
                                                   .arg(storePath(), qt_error_string(EFBIG)));
        QCOMPARE(readBytes(storePath()), before);
    } else {
        QVERIFY(m_platform->messages.isEmpty());
        // A store over the cap reads as empty, so the write starts from nothing: /a and the
        // padding are gone.
        QCOMPARE(readBytes(storePath()), QByteArray("[Recent Files]\nRecentFile2=/b\n"));
    }
}

void TestSettings::failedWritesTellOnce_data()
{
    QTest::addColumn<InTheWay>("inTheWay");
    QTest::addColumn<QString>("reason");
    // All hold as root too, where permission bits stop nothing.
    QTest::newRow("configuration folder is a file") << InTheWay::FileForFolder << qt_error_string(ENOTDIR);
    QTest::newRow("store is a folder") << InTheWay::Folder << qt_error_string(EISDIR);
    QTest::newRow("store is a FIFO") << InTheWay::Fifo << QStringLiteral("Not a regular file");
    QTest::newRow("store is a socket") << InTheWay::Socket << QStringLiteral("Not a regular file");
    QTest::newRow("store is a device") << InTheWay::Device << QStringLiteral("Not a regular file");
    QTest::newRow("store links to a FIFO") << InTheWay::LinkToFifo << QStringLiteral("Not a regular file");
}

void TestSettings::failedWritesTellOnce()
{
    QFETCH(InTheWay, inTheWay);
    QFETCH(QString, reason);
    const QString blocker = QDir(m_config->path()).filePath(QStringLiteral("blocker"));
    // Taken before the switch changes the environment; the cases that use it leave XDG_CONFIG_HOME
    // alone.
    const QByteArray store = QFile::encodeName(storePath());
    switch (inTheWay) {
    case InTheWay::FileForFolder:
        writeBytes(blocker, "not a folder");
        // From here on storePath() names a file below "blocker", which is itself a regular file,
        // so no store can be created there.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
        break;
    case InTheWay::Folder:
        QVERIFY(QDir().mkpath(storePath()));
        break;
    case InTheWay::Fifo:
        QCOMPARE(::mkfifo(store.constData(), 0600), 0);
        break;
    case InTheWay::Socket:
        QVERIFY(makeSocket(storePath()));
        break;
    case InTheWay::Device:
        // The same device as /dev/null, made here so that nothing of the system's is at stake.
        if (::mknod(store.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        break;
    case InTheWay::LinkToFifo:
        QCOMPARE(::mkfifo(QFile::encodeName(blocker).constData(), 0600), 0);
        // The store's own entry is a link, and what has to be refused is the pipe behind it.
        QVERIFY(QFile::link(blocker, storePath()));
        break;
    }
    // Noted before the first read and compared after the last write, to show that nothing replaced
    // or removed what was in the way.
    const QString node = nodeAt(inTheWay == InTheWay::FileForFolder ? blocker : storePath());

    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("none")),
             QStringLiteral("none"));
    // Three failing writes, with two keys and one of them twice, must give a single message
    // between them.
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("/a"));
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("/b"));
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("/c"));

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages[0].style, 48);
    QCOMPARE(m_platform->messages[0].text,
             QStringLiteral("The recent-file list could not be saved to %1: %2").arg(storePath(), reason));
    QVERIFY(ReadSection(app(), recentSection()).isEmpty());
    QCOMPARE(nodeAt(inTheWay == InTheWay::FileForFolder ? blocker : storePath()), node);
    // The description of the node gives its size alone, so the content is compared here.
    if (inTheWay == InTheWay::FileForFolder)
        QCOMPARE(readBytes(blocker), QByteArray("not a folder"));
}

void TestSettings::writeCutShortKeepsTheStore()
{
    for (int k = 1; k <= 4; ++k)
        WriteSetting(app(), recentSection(), QStringLiteral("RecentFile%1").arg(k),
                     QStringLiteral("/home/ann/file %1.txt").arg(k));
    // The exact size of this file becomes the limit in the block below.
    const QByteArray before = readBytes(storePath());

    {
        // A full disk, part way through the new file.
        FileSizeLimit limit(rlim_t(before.size()));
        QVERIFY(limit.isActive());
        // The new value is longer than the old one, so the new file cannot fit into before.size()
        // bytes and the write breaks off on the way.
        WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"),
                     QStringLiteral("/home/ann/a name longer than the one it replaces.txt"));
    }

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages[0].text, QStringLiteral("The recent-file list could not be saved to %1: %2")
                                               .arg(storePath(), QStringLiteral("File too large")));
    QCOMPARE(readBytes(storePath()), before);
    // A half-written temporary file would show up in this list, hidden or not.
    QCOMPARE(QDir(m_config->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tarvix.conf"});
}

void TestSettings::writeFollowsALinkToAFile()
{
    // The target lies in another folder than the link, so putting a new file next to the link and
    // renaming it would not reach the target.
    QVERIFY(QDir(m_config->path()).mkdir(QStringLiteral("elsewhere")));
    const QString target = QDir(m_config->path()).filePath(QStringLiteral("elsewhere/real.conf"));
    writeBytes(target, "[Recent Files]\nRecentFile1=/a\n");
    QVERIFY(QFile::link(target, storePath()));

    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("/b"));
    QVERIFY(m_platform->messages.isEmpty());
    // Still a link: a rename onto the store's path would have replaced it and left the target with
    // its old content.
    QCOMPARE(QFile::symLinkTarget(storePath()), target);
    QCOMPARE(readBytes(target), QByteArray("[Recent Files]\nRecentFile1=/a\nRecentFile2=/b\n"));
}

void TestSettings::twoProcessesWriteAtOnce()
{
    constexpr int kCount = 50;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config->path());
    QProcess first;
    QProcess second;
    for (QProcess *process : {&first, &second}) {
        process->setProcessEnvironment(environment);
        // Whatever the two programs print goes straight to the test's own output.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    first.start(QStringLiteral(RECENT_PUSHER), {QStringLiteral("a"), QString::number(kCount)});
    second.start(QStringLiteral(RECENT_PUSHER), {QStringLiteral("b"), QString::number(kCount)});

    // Meanwhile every list read is one that whole pushes leave: no path twice, and each copy's
    // paths newest first.
    QStringList partWay;
    // Ends at the first bad list, kept in partWay for the failure message, or once neither process
    // is running.
    while (partWay.isEmpty()
           && (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning)) {
        const QStringList seen = sectionValues();
        // Holds the last number seen for each letter and starts above any real one. Going down the
        // list, the numbers of a letter must fall: a7, b3, a5 passes, while a5, a7 fails.
        QHash<QChar, int> older{{QLatin1Char('a'), INT_MAX}, {QLatin1Char('b'), INT_MAX}};
        for (const QString &path : seen) {
            const int number = path.section(QLatin1Char(' '), -1).toInt();
            // Equal numbers fail too, which is how the same path listed twice is caught.
            if (number >= older.value(path.at(1)))
                partWay = seen;
            older.insert(path.at(1), number);
        }
        // The state of a QProcess changes while events are handled; without this call the loop
        // would not see the processes end.
        QCoreApplication::processEvents();
    }
    QVERIFY2(partWay.isEmpty(), qPrintable(partWay.join(QLatin1String(", "))));
    for (QProcess *process : {&first, &second}) {
        // waitForFinished returns false for a process that has already ended, so the state is
        // asked first.
        QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(100000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    const QByteArray bytes = readBytes(storePath());
    QCOMPARE(recent::storefile::salvage(bytes), cleanForm(bytes));

    const QList<SettingEntry> entries = ReadSection(app(), recentSection());
    QCOMPARE(entries.size(), 4);
    static const QRegularExpression pushed(QStringLiteral("^/[ab]/file \\d+$"));
    for (int k = 1; k <= 4; ++k) {
        QCOMPARE(entries[k - 1].first, QStringLiteral("RecentFile%1").arg(k));
        QVERIFY2(pushed.match(entries[k - 1].second).hasMatch(), qPrintable(entries[k - 1].second));
    }
    const QString last = QStringLiteral("file %1").arg(kCount - 1);
    // Numbers run from 0, so the last of 50 pushes is "file 49". Whichever process pushed last,
    // that path must be on top.
    QVERIFY(entries[0].second == QStringLiteral("/a/") + last || entries[0].second == QStringLiteral("/b/") + last);

    // Every key either copy wrote is still there.
    const QList<SettingEntry> writers = ReadSection(app(), QStringLiteral("Writers"));
    // 2 * 50 = 100 keys. If one process wrote back a store it had read before the other's write,
    // the other's key would be missing here.
    QCOMPARE(writers.size(), 2 * kCount);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
