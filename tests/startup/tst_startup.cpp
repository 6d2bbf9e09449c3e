// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskfiles.h"
#include "editorfixture.h"
#include "recent/recent.h"
#include "recent/settings.h"
#include "startup.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QtTest>

#include <QAction>
#include <QDir>

#include <limits>
#include <optional>

using namespace workspace;

namespace {

// Exercises start-up from the argument list to the open windows. Arguments are parsed into a
// CommandLine whose status, names and lines are compared, and names are then opened in a real
// frame, where captions, bytes, messages, carets and the stored recent list are checked. Each slot
// ending in _data fills the rows that its namesake fetches. The disk files are written once and
// shared, while the editor is rebuilt for each row and left unstarted, so that a test can first
// set the current folder or the stored list.
QString application() { return QStringLiteral("Tarvix"); }
QString section() { return QStringLiteral("Recent Files"); }

// Keeps the order in which ReadSection gives the entries and drops their keys, so a comparison
// with a list checks order as well as content.
QStringList storedPaths()
{
    QStringList paths;
    for (const recent::SettingEntry &entry : recent::ReadSection(application(), section()))
        paths.append(entry.second);
    return paths;
}

// The shown entries of one array of recent-file items.
QStringList shownRecentItems(const std::array<QAction *, 5> &items)
{
    QStringList shown;
    // Element 0 of the five is left out. Hidden items are skipped, so a menu with two shown paths
    // gives a list of two.
    for (int k = 1; k <= 4; ++k) {
        if (items[k]->isVisible())
            shown.append(items[k]->text());
    }
    return shown;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void newInstanceOption_data();
    void newInstanceOption();
    void namedFilesOpen_data();
    void namedFilesOpen();
    void fileLines_data();
    void fileLines();
    void filesOpenAtTheirLines_data();
    void filesOpenAtTheirLines();
    void listedFileKeepsItsPlace();

private:
    // Test paths are written with %D for the folder of test files, %U for it in upper case.
    QString expand(const QString &text) const
    {
        // The copy is needed because replace() changes the string in place. %U exists because
        // captions are expected in upper case while messages and stored paths keep the case on
        // disk.
        return QString(text).replace(QLatin1String("%D"), m_files.path()).replace(QLatin1String("%U"), m_files.path().toUpper());
    }
    QStringList expand(const QStringList &texts) const;

    QTemporaryDir m_files;
    // Optional so that init() can build a new editor and cleanup() can destroy it around each data
    // row, while m_files lasts for the whole run.
    std::optional<EditorFixture> editor;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_files.isValid());
    writeBytes(m_files.filePath(QStringLiteral("Alpha.txt")), "alpha");
    // The line end is CR LF so that the byte and text comparisons would notice a conversion to LF.
    writeBytes(m_files.filePath(QStringLiteral("beta.txt")), "beta\r\n");
    // Past the Open dialog's 65000 bytes, which the command line does not apply.
    writeBytes(m_files.filePath(QStringLiteral("big.txt")), QByteArray(70000, 'x'));
    // Serves twice: as a name that exists but cannot be opened as a file, and as a step in the
    // relative name "folder/../beta.txt".
    QVERIFY(QDir(m_files.path()).mkdir(QStringLiteral("folder")));
    // Names that read as a line unless the whole name is taken as it stands.
    writeBytes(m_files.filePath(QStringLiteral("notes:12")), "n");
    writeBytes(m_files.filePath(QStringLiteral("+7")), "p");
    // Four lines, the last without a line end, so the last line has index 3. The third starts with
    // blanks, which tells the start of the line from its first word.
    writeBytes(m_files.filePath(QStringLiteral("lines.txt")), "one\r\ntwo\r\n  three\r\nfour");
    // The second line is 307200 bytes, past the 262144 (256 KiB) that the expected message speaks
    // of.
    writeBytes(m_files.filePath(QStringLiteral("long.txt")), "a\r\n" + QByteArray(300 * 1024, 'x'));
    // In UTF-8 the byte E9 must be followed by two more bytes. Here the file ends after it, so it
    // is not valid UTF-8, while in Latin-1 it is an accented e.
    writeBytes(m_files.filePath(QStringLiteral("latin.txt")), "caf\xE9");
}

void TestStartup::init()
{
    // The fixture already points the configuration and state folders at temporary ones here, but
    // makes no frame until the test calls start().
    editor.emplace(EditorFixture::Start::Later);
}

void TestStartup::cleanup()
{
    // Closes the windows and takes the scripted platform out before the next row installs its own.
    editor.reset();
}

QStringList TestStartup::expand(const QStringList &texts) const
{
    QStringList expanded;
    for (const QString &text : texts)
        expanded.append(expand(text));
    return expanded;
}

void TestStartup::commandLine_data()
{
    // What is printed is matched as a whole, '.' across lines.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status"); // -1: the editor starts
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");

    QTest::newRow("none") << QStringList{} << -1 << QStringList{} << "" << "";
    // A lone "-" counts as a name, not as an option.
    QTest::newRow("names, in order") << QStringList{"b.txt", "/x/a.txt", "-"} << -1
                                     << QStringList{"b.txt", "/x/a.txt", "-"} << "" << "";
    QTest::newRow("a name after --") << QStringList{"--", "--bogus"} << -1 << QStringList{"--bogus"} << "" << "";
    // Asking for help ends the run with status 0, and the name given beside it is not reported in
    // files.
    QTest::newRow("--help") << QStringList{"--help", "a.txt"} << 0 << QStringList{}
                            << "Usage: \\S+ \\[options\\] \\[FILE\\.\\.\\.\\]\n.*--version.*" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{} << "Zelvet Text v1\\.0\n" << "";
    // Errors give status 2 with the usage text on standard error and nothing on standard output.
    // The valid name before the bad option is dropped too.
    QTest::newRow("unknown option") << QStringList{"a.txt", "--bogus"} << 2 << QStringList{} << ""
                                    << "Unknown option 'bogus'\\.\nUsage: \\S+ \\[options\\] .*";
    QTest::newRow("unknown short option") << QStringList{"-q"} << 2 << QStringList{} << ""
                                          << "Unknown option 'q'\\.\nUsage: \\S+ \\[options\\] .*";
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, files);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    const CommandLine command = ParseCommandLine(QStringList{QStringLiteral("zelvet-text")} + arguments);
    // An empty exitStatus means that the editor should go on and start; -1 stands for that in the
    // rows.
    QCOMPARE(command.exitStatus.value_or(-1), status);
    QCOMPARE(command.files, files);
    // Anchoring makes an empty pattern match only empty text, so the rows with "" check that
    // nothing was printed. The dot has to match line breaks because the usage text runs over
    // several lines.
    const auto whole = [](const QString &pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::DotMatchesEverythingOption);
    };
    QVERIFY2(whole(output).match(command.standardOutput).hasMatch(), qPrintable(command.standardOutput));
    QVERIFY2(whole(errors).match(command.standardError).hasMatch(), qPrintable(command.standardError));
}

void TestStartup::newInstanceOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("newInstance");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("not given") << QStringList{"a.txt"} << false << QStringList{"a.txt"};
    QTest::newRow("before a name") << QStringList{"--new-instance", "a.txt"} << true << QStringList{"a.txt"};
    QTest::newRow("after a name") << QStringList{"a.txt", "--new-instance"} << true << QStringList{"a.txt"};
    // After "--" the same text is a file name, so the flag must stay false.
    QTest::newRow("a name after --") << QStringList{"--", "--new-instance"} << false << QStringList{"--new-instance"};
}

void TestStartup::newInstanceOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, newInstance);
    QFETCH(QStringList, files);

    const CommandLine command = ParseCommandLine(QStringList{QStringLiteral("zelvet-text")} + arguments);
    QVERIFY(!command.exitStatus);
    QCOMPARE(command.newInstance, newInstance);
    QCOMPARE(command.files, files);
    const QString help = ParseCommandLine({QStringLiteral("zelvet-text"), QStringLiteral("--help")}).standardOutput;
    // The line break and indent before the option find its own entry in the list, and the blank
    // after it rules out a longer option name.
    QVERIFY2(help.contains(QLatin1String("\n  --new-instance ")), qPrintable(help));
}

void TestStartup::namedFilesOpen_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("windows");  // "slot caption" in the workspace's order
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("recent");   // the stored list, newest first

    // Without names there is still one window, untitled, and nothing is stored.
    QTest::newRow("none") << QStringList{} << QStringList{"1 Untitled"} << QStringList{} << QStringList{};
    QTest::newRow("one") << QStringList{"%D/Alpha.txt"} << QStringList{"1 %U/ALPHA.TXT"} << QStringList{}
                         << QStringList{"%D/Alpha.txt"};
    // The stored list is the reverse of the argument order, since each opened file goes on top.
    QTest::newRow("several, one past the Open limit")
        << QStringList{"%D/beta.txt", "%D/big.txt", "%D/Alpha.txt"}
        << QStringList{"1 %U/BETA.TXT", "2 %U/BIG.TXT", "3 %U/ALPHA.TXT"} << QStringList{}
        << QStringList{"%D/Alpha.txt", "%D/big.txt", "%D/beta.txt"};
    // The test runs in the folder of test files; the program's folder is elsewhere.
    QTest::newRow("relative names") << QStringList{"Alpha.txt", "folder/../beta.txt"}
                                    << QStringList{"1 %U/ALPHA.TXT", "2 %U/BETA.TXT"} << QStringList{}
                                    << QStringList{"%D/beta.txt", "%D/Alpha.txt"};
    // A file that fails takes no slot: beta.txt is third among the names but gets slot 2. The
    // message shows the absolute path although the name was relative.
    QTest::newRow("a missing file among good ones")
        << QStringList{"%D/Alpha.txt", "missing.txt", "%D/beta.txt"}
        << QStringList{"1 %U/ALPHA.TXT", "2 %U/BETA.TXT"} << QStringList{"Can't open file: %D/missing.txt"}
        << QStringList{"%D/beta.txt", "%D/Alpha.txt"};
    // When no name can be opened, the result is the same single untitled window as with no names.
    QTest::newRow("only a folder") << QStringList{"folder"} << QStringList{"1 Untitled"}
                                   << QStringList{"Can't open file: %D/folder"} << QStringList{};
    // Each mention gets a window, but the relative and the absolute spelling lead to one stored
    // entry.
    QTest::newRow("the same file twice") << QStringList{"Alpha.txt", "%D/Alpha.txt"}
                                         << QStringList{"1 %U/ALPHA.TXT", "2 %U/ALPHA.TXT"} << QStringList{}
                                         << QStringList{"%D/Alpha.txt"};
    // The first file is read while the frame is made; whatever that read meets, the file opens
    // as any other.
    QTest::newRow("a missing file first") << QStringList{"missing.txt", "beta.txt"} << QStringList{"1 %U/BETA.TXT"}
                                          << QStringList{"Can't open file: %D/missing.txt"} << QStringList{"%D/beta.txt"};
    QTest::newRow("a first file with a line too long to lay out")
        << QStringList{"long.txt", "beta.txt"} << QStringList{"1 %U/LONG.TXT", "2 %U/BETA.TXT"}
        << QStringList{"%D/long.txt has lines longer than 256 KiB. It is shown read-only, broken for display only; "
                       "its bytes are kept."}
        << QStringList{"%D/beta.txt", "%D/long.txt"};
    QTest::newRow("a first file not in UTF-8") << QStringList{"latin.txt"} << QStringList{"1 %U/LATIN.TXT"} << QStringList{}
                                               << QStringList{"%D/latin.txt"};
}

void TestStartup::namedFilesOpen()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, windows);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, recent);

    // Must come before start(), which resolves relative names against the current folder.
    QVERIFY(QDir::setCurrent(m_files.path()));
    editor->start(expand(names));
    // Start-up stays in the folder it was started in.
    QCOMPARE(QDir::currentPath(), m_files.path());

    QStringList shown;
    for (frmNotePad *window : editor->frame()->documentWindows()) {
        shown.append(window->slotText() + QLatin1Char(' ') + window->caption());
        // QCOMPARE wants both sides of one type, hence the qint16. Loading a file must not mark it
        // as modified.
        QCOMPARE(stateOf(window).modified, qint16(0));
        // An untitled window has no file to compare with.
        if (!window->filePath().isEmpty()) {
            std::string buffer;
            const TextArea &text = *window->Text1;
            const std::string_view bytes = text.fileBytes(0, text.fileSize(), buffer);
            // Compares with the bytes on disk, not with decoded text, so it also holds for the
            // Latin-1 file and for the one broken up for display.
            QCOMPARE(QByteArray(bytes.data(), qsizetype(bytes.size())), readBytes(window->filePath()));
            QCOMPARE(text.encoding(), window->filePath().endsWith(QLatin1String("latin.txt")) ? TextEncoding::Latin1
                                                                                           : TextEncoding::Utf8);
        }
    }
    QCOMPARE(shown, expand(windows));
    // Slots count from 1 without gaps here, so the highest one equals the number of windows.
    QCOMPARE(upperBound(), qint16(windows.size()));
    // The last file opened ends up active.
    QCOMPARE(editor->active(), editor->frame()->documentWindows().constLast());

    QStringList told;
    for (const ScriptedPlatform::Message &message : editor->platform.messages)
        told.append(message.text);
    QCOMPARE(told, expand(messages));
    QCOMPARE(storedPaths(), expand(recent));
}

// Rows: arguments, then the names and lines read from them (0: no line asked for). The test
// runs in the folder of test files, where "notes:12" and "+7" are files.
void TestStartup::fileLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("+LINE NAME") << QStringList{"+3", "a.txt", "b.txt"} << QStringList{"a.txt", "b.txt"} << QList<int>{3, 0};
    QTest::newRow("NAME:LINE") << QStringList{"a.txt:7", "b.txt"} << QStringList{"a.txt", "b.txt"} << QList<int>{7, 0};
    // Only the digits after the last colon are taken as a line; the earlier colon stays in the
    // name.
    QTest::newRow("a colon inside the name") << QStringList{"/x/a:b.txt:2"} << QStringList{"/x/a:b.txt"} << QList<int>{2};
    QTest::newRow("no digits after the colon") << QStringList{"a.txt:", "b:x"} << QStringList{"a.txt:", "b:x"} << QList<int>{0, 0};
    // Both odd names exist in the current folder, so they are files, and "+7" passes no line on to
    // c.txt.
    QTest::newRow("a whole name that exists") << QStringList{"notes:12", "+7", "c.txt"} << QStringList{"notes:12", "+7", "c.txt"}
                                              << QList<int>{0, 0, 0};
    // With no such files, "other:12" splits into name and line, and "+8" is used up as the line of
    // the next name.
    QTest::newRow("the same names missing") << QStringList{"other:12", "+8", "c.txt"} << QStringList{"other", "c.txt"}
                                            << QList<int>{12, 8};
    QTest::newRow("nothing after -- is a line") << QStringList{"--", "+3", "a.txt:4"} << QStringList{"+3", "a.txt:4"}
                                                << QList<int>{0, 0};
    QTest::newRow("a line before -- for the name after it") << QStringList{"+2", "--", "-b:3"} << QStringList{"-b:3"}
                                                            << QList<int>{2};
    // With no name following, "+5" has nothing to apply to and is kept as a name.
    QTest::newRow("a last +LINE is a name") << QStringList{"a.txt", "+5"} << QStringList{"a.txt", "+5"} << QList<int>{0, 0};
    // 0 is turned into 1, because a 0 in the list means that no line was asked for.
    QTest::newRow("line 0 is the first") << QStringList{"+0", "a.txt", "b.txt:0"} << QStringList{"a.txt", "b.txt"}
                                         << QList<int>{1, 1};
    // The number does not fit even in 64 bits; it is held at the largest int instead of wrapping
    // or being refused.
    QTest::newRow("past every int") << QStringList{"a.txt:99999999999999999999"} << QStringList{"a.txt"}
                                    << QList<int>{std::numeric_limits<int>::max()};
}

void TestStartup::fileLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, lines);

    // The parser looks for existing files by relative name, so the folder has to be set before
    // parsing.
    QVERIFY(QDir::setCurrent(m_files.path()));
    const CommandLine command = ParseCommandLine(QStringList{QStringLiteral("zelvet-text")} + arguments);
    QVERIFY(!command.exitStatus);
    QCOMPARE(command.files, files);
    QCOMPARE(command.lines, lines);

    // What a running copy is handed: each line just before its absolute path.
    QStringList resolved;
    // files and lines run in parallel. For "+3 a.txt b.txt" this builds "+3", the path of a.txt,
    // then the path of b.txt with no line before it.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (lines[i] > 0)
            resolved.append(QStringLiteral("+%1").arg(lines[i]));
        resolved.append(QFileInfo(files[i]).absoluteFilePath());
    }
    QCOMPARE(ResolvedFiles(command.files, command.lines), resolved);
}

void TestStartup::filesOpenAtTheirLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("caretLines"); // for each window, the line the caret is on, from 0

    // Lines count from 1 in arguments and from 0 in the text area: 3 becomes 2 and 2 becomes 1.
    // The two windows on one file keep separate carets.
    QTest::newRow("+LINE and NAME:LINE") << QStringList{"+3", "lines.txt", "lines.txt:2"} << QList<int>{2, 1};
    QTest::newRow("past the end: the last line") << QStringList{"lines.txt:40"} << QList<int>{3};
    QTest::newRow("no line: the start") << QStringList{"lines.txt"} << QList<int>{0};
    QTest::newRow("a file named as it stands") << QStringList{"notes:12", "+7"} << QList<int>{0, 0};
}

void TestStartup::filesOpenAtTheirLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, caretLines);

    QVERIFY(QDir::setCurrent(m_files.path()));
    const CommandLine command = ParseCommandLine(QStringList{QStringLiteral("zelvet-text")} + arguments);
    editor->start(command.files, command.lines);
    QVERIFY(editor->platform.messages.isEmpty());
    const QList<frmNotePad *> windows = editor->frame()->documentWindows();
    QCOMPARE(windows.size(), caretLines.size());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        TextArea *text = windows[i]->Text1;
        // The caret belongs at the very start of the line, before any indent, with nothing
        // selected.
        QCOMPARE(text->selStart(), text->lineStart(caretLines[i]));
        QCOMPARE(text->selLength(), 0);
    }
}

void TestStartup::listedFileKeepsItsPlace()
{
    // The stored list already names the first file: it stays where it is, once, and the second
    // goes on top.
    const QString alpha = m_files.filePath(QStringLiteral("Alpha.txt"));
    const QString beta = m_files.filePath(QStringLiteral("beta.txt"));
    // Stored before start(), so that start-up finds the entry already there.
    recent::WriteSetting(application(), section(), QStringLiteral("RecentFile1"), beta);

    editor->start({beta, alpha});
    // Opening beta leaves the list at one entry, then alpha goes above it.
    QCOMPARE(storedPaths(), (QStringList{alpha, beta}));
    QCOMPARE(shownRecentItems(editor->frame()->mnuRecentFile), (QStringList{alpha, beta}));
    // The frame and each document window have their own menu, and all of them must show the same
    // list.
    for (int slot = 1; slot <= 2; ++slot)
        QCOMPARE(shownRecentItems(editor->window(slot)->mnuRecentFile), (QStringList{alpha, beta}));
    QCOMPARE(editor->window(1)->Text1->text(), QStringLiteral("beta\r\n"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
