// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskfiles.h"
#include "recent/settings.h"
#include "recent/storefile.h"
#include "scriptedplatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using recent::ReadSection;
using recent::ReadSetting;
using recent::SettingEntry;
using recent::WriteSetting;

namespace {

QString app() { return QStringLiteral("Tarvix"); }
QString recentSection() { return QStringLiteral("Recent Files"); }

// The file as it reads when nothing in it is damaged.
QByteArray cleanForm(const QByteArray &bytes)
{
    QByteArray lines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.isEmpty())
            lines += line + '\n';
    }
    return lines;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void keysListInFirstWrittenOrder();
    void absentReadsAsEmpty_data();
    void absentReadsAsEmpty();
    void damagedFileReadsWhatItCan_data();
    void damagedFileReadsWhatItCan();
    void specialFileReadsAsEmpty();
    void failedWritesTellOnce_data();
    void failedWritesTellOnce();
    void twoProcessesWriteAtOnce();

private:
    QString storePath() const { return recent::SettingsFilePath(app()); }

    std::optional<QTemporaryDir> m_config;
    std::optional<ScriptedPlatform> m_platform;
};

void TestSettings::init()
{
    m_config.emplace();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    m_platform.emplace();
    recent::ResetSettingsWarning();
}

void TestSettings::cleanup()
{
    m_platform.reset();
    m_config.reset();
}

void TestSettings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("blanks at both ends") << QStringLiteral("  /tmp/a b.txt  ");
    QTest::newRow("tab at both ends") << QStringLiteral("\t/x\t");
    QTest::newRow("only a blank") << QStringLiteral(" ");
    QTest::newRow("empty") << QString();
    QTest::newRow("format characters") << QStringLiteral("/a=b;c#d[e]f/g=;#[]");
    QTest::newRow("leading hash") << QStringLiteral("# not a comment");
    QTest::newRow("leading bracket") << QStringLiteral("[Recent Files]");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\n\\s\\\\end\\");
    QTest::newRow("line breaks") << QStringLiteral("first\nsecond\r\nthird\r");
    QTest::newRow("unicode") << QStringLiteral("/home/zoë/日本語/ﬁle 😀.txt");
    QTest::newRow("looks like a key line") << QStringLiteral("RecentFile2=/other");
}

void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"), value);
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("/after"));

    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("default")), value);
    const QList<SettingEntry> expected{{QStringLiteral("RecentFile1"), value},
                                       {QStringLiteral("RecentFile2"), QStringLiteral("/after")}};
    QCOMPARE(ReadSection(app(), recentSection()), expected);
    QVERIFY(m_platform->messages.isEmpty());
}

void TestSettings::keysListInFirstWrittenOrder()
{
    for (const char *key : {"RecentFile1", "RecentFile3", "RecentFile4", "RecentFile2"})
        WriteSetting(app(), recentSection(), QLatin1String(key), QString::fromLatin1(key).toLower());
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile3"), QStringLiteral("replaced"));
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
    QTest::newRow("empty file") << QString() << QByteArray("") << 0;
    QTest::newRow("no section") << QString() << QByteArray("[Other]\nRecentFile1=/x\n") << 0;
    QTest::newRow("no key") << QString() << QByteArray("[Recent Files]\nRecentFile2=/x\n") << 1;
}

void TestSettings::absentReadsAsEmpty()
{
    QFETCH(QString, configHome);
    QFETCH(QByteArray, contents);
    QFETCH(int, sectionSize);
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
    for (int i = 0; i < 512; ++i)
        binary += char((i * 37 + 11) % 256);
    QTest::newRow("binary") << binary << QStringList();
    QTest::newRow("garbage line among keys")
        << QByteArray("[Recent Files]\nRecentFile1=/a\nthis is no key\nRecentFile2=/b\n")
        << QStringList{"/a", "/b"};
    QTest::newRow("truncated inside an escape")
        << QByteArray("[Recent Files]\nRecentFile1=/a\nRecentFile2=/b\\") << QStringList{"/a"};
    QTest::newRow("value not UTF-8")
        << QByteArray("[Recent Files]\nRecentFile1=/\xff\xfe\nRecentFile2=/b\n") << QStringList{"/b"};
    QTest::newRow("NUL inside a value")
        << QByteArrayLiteral("[Recent Files]\nRecentFile1=/a\0b\nRecentFile2=/b\n") << QStringList{"/b"};
    QTest::newRow("keys before any section")
        << QByteArray("RecentFile1=/x\n[Recent Files]\nRecentFile2=/b\n") << QStringList{"/b"};
    QTest::newRow("broken header keeps its keys out")
        << QByteArray("[Recent Files]\nRecentFile1=/a\n[Other\nRecentFile2=/lost\n") << QStringList{"/a"};
    QTest::newRow("key written twice keeps the last value")
        << QByteArray("[Recent Files]\nRecentFile1=/a\nRecentFile1 = /b\n") << QStringList{"/b"};
    QTest::newRow("section split in two")
        << QByteArray("[Recent Files]\nRecentFile1=/a\n[X]\nk=v\n[Recent Files]\nRecentFile2=/b\n")
        << QStringList{"/a", "/b"};
    QTest::newRow("CR LF line ends")
        << QByteArray("[Recent Files]\r\nRecentFile1=/a\r\n# note\r\nRecentFile2=/b\r\n") << QStringList{"/a", "/b"};
}

void TestSettings::damagedFileReadsWhatItCan()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, readable);
    writeBytes(storePath(), contents);

    QStringList values;
    for (const SettingEntry &entry : ReadSection(app(), recentSection()))
        values.append(entry.second);
    QCOMPARE(values, readable);

    // The first write replaces the damaged file with a clean one that keeps what could be read.
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile3"), QStringLiteral("/c"));
    QVERIFY(m_platform->messages.isEmpty());
    const QByteArray rewritten = readBytes(storePath());
    QCOMPARE(recent::storefile::salvage(rewritten), cleanForm(rewritten));
    values.clear();
    for (const SettingEntry &entry : ReadSection(app(), recentSection()))
        values.append(entry.second);
    QCOMPARE(values, readable + QStringList{"/c"});
}

void TestSettings::specialFileReadsAsEmpty()
{
    // Opening a pipe nobody writes to blocks; reading it must not be tried at all.
    QCOMPARE(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("none")),
             QStringLiteral("none"));
    QVERIFY(ReadSection(app(), recentSection()).isEmpty());
}

void TestSettings::failedWritesTellOnce_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("systemText");
    // Both hold as root too, where permission bits stop nothing.
    QTest::newRow("configuration folder is a file") << true << qt_error_string(ENOTDIR);
    QTest::newRow("store file is a folder") << false << QString();
}

void TestSettings::failedWritesTellOnce()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, systemText);
    const QString blocker = QDir(m_config->path()).filePath(QStringLiteral("blocker"));
    if (folderIsAFile) {
        writeBytes(blocker, "not a folder");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    } else {
        QVERIFY(QDir().mkpath(storePath()));
    }

    QCOMPARE(ReadSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("none")),
             QStringLiteral("none"));
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("/a"));
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile2"), QStringLiteral("/b"));
    WriteSetting(app(), recentSection(), QStringLiteral("RecentFile1"), QStringLiteral("/c"));

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages[0].style, 48);
    QVERIFY(!m_platform->messages[0].text.isEmpty());
    if (!systemText.isEmpty())
        QCOMPARE(m_platform->messages[0].text, systemText);
    QVERIFY(ReadSection(app(), recentSection()).isEmpty());
    if (folderIsAFile)
        QCOMPARE(readBytes(blocker), QByteArray("not a folder"));
    else
        QVERIFY(QFileInfo(storePath()).isDir());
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
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    first.start(QStringLiteral(RECENT_PUSHER), {QStringLiteral("a"), QString::number(kCount)});
    second.start(QStringLiteral(RECENT_PUSHER), {QStringLiteral("b"), QString::number(kCount)});
    for (QProcess *process : {&first, &second}) {
        QVERIFY(process->waitForFinished(100000));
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
    QVERIFY(entries[0].second == QStringLiteral("/a/") + last || entries[0].second == QStringLiteral("/b/") + last);

    // Every key either copy wrote is still there.
    const QList<SettingEntry> writers = ReadSection(app(), QStringLiteral("Writers"));
    QCOMPARE(writers.size(), 2 * kCount);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
