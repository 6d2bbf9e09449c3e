// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and writing text files on a real file system, including the ways a write can fail.
#include "diskfiles.h"
#include "editorfixture.h"

#include "files/textfile.h"
#include "platform/platform.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "workspace/textarea.h"
#include "workspace/textlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes + "\r\nCR LF\nLF\rCR\n\rLF CR\r\n";
}

enum class Refused { Missing, Directory, Fifo, DevZero, EmptyPath, LongLine, LongLineAcrossMiB };

// Short lines up to a few bytes before the first MiB ends, then a line of the given length.
QByteArray lineAcrossFirstMiB(qsizetype length)
{
    QByteArray bytes;
    while (bytes.size() < (1 << 20) - 100)
        bytes += "a short line\r\n";
    return bytes + QByteArray(length, 'a') + "\r\nend";
}

} // namespace

Q_DECLARE_METATYPE(Refused)

class TextFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { editor.emplace(); }
    void cleanup() { editor.reset(); }

    void loadAndWriteBack_data();
    void loadAndWriteBack();
    void writeEmptyDocument();
    void writeTouchesOnlyItsDocument();
    void loadRefused_data();
    void loadRefused();
    void loadBeyondCapacity();
    void writeFails_data();
    void writeFails();
    void writeFileTooLarge();
    void writeThroughSymlinkKeepsLinkAndMode();

private:
    // A document window in a fresh slot holding text, not modified.
    frmNotePad *documentWith(const QByteArray &text);
    // Checks that the write failed as a failed write must: one message, nothing changed.
    void verifyFailedWrite(frmNotePad *document, const QString &caption, const QString &reason);

    std::optional<EditorFixture> editor;
};

frmNotePad *TextFileTest::documentWith(const QByteArray &text)
{
    workspace::NewDocument();
    frmNotePad *document = editor->active();
    document->Text1->setText(text);
    return document;
}

void TextFileTest::verifyFailedWrite(frmNotePad *document, const QString &caption, const QString &reason)
{
    QCOMPARE(editor->platform.messages.size(), 1);
    const ScriptedPlatform::Message &message = editor->platform.messages.constFirst();
    QCOMPARE(message.text, reason);
    QCOMPARE(message.style, 48);
    QCOMPARE(message.title, QStringLiteral("Zelvet Text v1.0"));
    QCOMPARE(document->caption(), caption);
    QCOMPARE(workspace::stateOf(document).modified, qint16(-1));
    QCOMPARE(editor->platform.waitDepth, 0);
}

void TextFileTest::loadAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("last line ends with CR LF") << QByteArray("first\r\nsecond\r\n");
    QTest::newRow("no final line break") << QByteArray("no break at the end");
    QTest::newRow("every byte value, mixed line ends") << allByteValues();
    QTest::newRow("the longest line that can be laid out")
        << "short\r\n" + QByteArray(textlayout::kLongestLine, '\0') + "\r\nshort";
    QTest::newRow("the longest line, read in two pieces") << lineAcrossFirstMiB(textlayout::kLongestLine);
}

void TextFileTest::loadAndWriteBack()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mixed Case.txt"));
    writeBytes(path, bytes);

    files::LoadDocument(path);

    QVERIFY(editor->platform.messages.isEmpty());
    frmNotePad *window = editor->window(2);
    QVERIFY(window);
    QCOMPARE(editor->active(), window);
    QCOMPARE(window->caption(), path.toUpper());
    QCOMPARE(window->filePath(), path);
    QCOMPARE(window->Text1->text(), bytes);
    QCOMPARE(workspace::docStates(2).modified, qint16(0));
    QCOMPARE(window->Text1->wrapMode(), QsciScintilla::WrapWord);
    QCOMPARE(window->Text1->SendScintilla(QsciScintillaBase::SCI_GETUNDOCOLLECTION), 1L);
    QVERIFY(!window->Text1->isUndoAvailable());
    QVERIFY(editor->platform.waitCalls > 0);
    QCOMPARE(editor->platform.waitDepth, 0);

    // Saved unchanged, the file gains one CR LF; a second round gains another.
    files::WriteDocument(window, path);
    QCOMPARE(readBytes(path), bytes + "\r\n");
    files::LoadDocument(path);
    files::WriteDocument(editor->window(3), path);
    QCOMPARE(readBytes(path), bytes + "\r\n\r\n");
    QVERIFY(editor->platform.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(path.toUpper()));
}

void TextFileTest::writeEmptyDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    frmNotePad *first = editor->window(1);
    first->Text1->setText("typed");
    first->Text1->setText(QByteArray());
    QCOMPARE(workspace::docStates(1).modified, qint16(-1));

    files::WriteDocument(first, path);

    QCOMPARE(readBytes(path), QByteArray("\r\n"));
    QCOMPARE(first->caption(), path.toUpper());
    QCOMPARE(first->filePath(), path);
    QCOMPARE(workspace::docStates(1).modified, qint16(0));
    QVERIFY(editor->platform.messages.isEmpty());
}

void TextFileTest::writeTouchesOnlyItsDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("behind.txt"));
    frmNotePad *behind = editor->window(1);
    behind->Text1->setText("behind");
    frmNotePad *front = documentWith("front");
    QCOMPARE(editor->active(), front);

    files::WriteDocument(behind, path);

    QCOMPARE(readBytes(path), QByteArray("behind\r\n"));
    QCOMPARE(behind->caption(), path.toUpper());
    QCOMPARE(front->caption(), QStringLiteral("Untitled:2"));
    QCOMPARE(workspace::docStates(2).modified, qint16(-1));
}

void TextFileTest::loadRefused_data()
{
    QTest::addColumn<Refused>("kind");
    QTest::newRow("missing") << Refused::Missing;
    QTest::newRow("directory") << Refused::Directory;
    QTest::newRow("FIFO without a writer") << Refused::Fifo;
    QTest::newRow("/dev/zero") << Refused::DevZero;
    QTest::newRow("empty path") << Refused::EmptyPath;
    QTest::newRow("a line too long to lay out") << Refused::LongLine;
    QTest::newRow("a line too long, read in two pieces") << Refused::LongLineAcrossMiB;
}

void TextFileTest::loadRefused()
{
    QFETCH(Refused, kind);
    QTemporaryDir dir;
    QString path;
    switch (kind) {
    case Refused::Missing:
        path = dir.filePath(QStringLiteral("nothing here.txt"));
        break;
    case Refused::Directory:
        path = dir.path();
        break;
    case Refused::Fifo:
        path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Refused::DevZero:
        path = QStringLiteral("/dev/zero");
        break;
    case Refused::EmptyPath:
        break;
    case Refused::LongLine:
        path = dir.filePath(QStringLiteral("one line.txt"));
        writeBytes(path, "short\r\n" + QByteArray(textlayout::kLongestLine + 1, 'a') + "\nshort");
        break;
    case Refused::LongLineAcrossMiB:
        path = dir.filePath(QStringLiteral("long line.txt"));
        writeBytes(path, lineAcrossFirstMiB(textlayout::kLongestLine + 1));
        break;
    }

    files::LoadDocument(path);

    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text, QStringLiteral("Can't open file: ") + path);
    QCOMPARE(editor->platform.messages.constFirst().style, 0);
    QCOMPARE(editor->platform.messages.constFirst().title, QStringLiteral("Zelvet Text v1.0"));
    QCOMPARE(editor->platform.waitDepth, 0);
    QCOMPARE(workspace::upperBound(), qint16(1));
    QCOMPARE(editor->frame()->documentWindows().size(), 1);

    // No slot was taken: the next document gets the number it would have got anyway.
    workspace::NewDocument();
    QCOMPARE(editor->active()->caption(), QStringLiteral("Untitled:2"));
}

void TextFileTest::loadBeyondCapacity()
{
    // A sparse file larger than the text area can hold opens for reading but cannot be read
    // in: it must end like a failed open, not as an empty document that a Save would write.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.txt"));
    QFile huge(path);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(3) << 30));
    huge.close();
    editor->window(1)->closeApproved();

    files::LoadDocument(path);

    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().text, QStringLiteral("Can't open file: ") + path);
    QCOMPARE(editor->platform.waitDepth, 0);
    QVERIFY(editor->frame()->documentWindows().isEmpty());
    QCOMPARE(workspace::HasOpenDocuments(), qint16(0));
    QCOMPARE(QFileInfo(path).size(), qint64(3) << 30);
}

void TextFileTest::writeFails_data()
{
    QTest::addColumn<bool>("parentIsFile");
    QTest::newRow("a directory where the file should be") << false;
    QTest::newRow("the parent is a regular file") << true;
}

void TextFileTest::writeFails()
{
    QFETCH(bool, parentIsFile);
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QString path;
    QString reason;
    if (parentIsFile) {
        writeBytes(blocker, "old bytes");
        path = blocker + QStringLiteral("/child.txt");
        reason = QStringLiteral("Not a directory");
    } else {
        QVERIFY(QDir().mkdir(blocker));
        writeBytes(blocker + QStringLiteral("/inside.txt"), "old bytes");
        path = blocker;
        reason = QStringLiteral("Filename refers to a directory");
    }
    frmNotePad *document = editor->window(1);
    document->Text1->setText("new text");
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    files::WriteDocument(document, path);

    verifyFailedWrite(document, QStringLiteral("Untitled"), reason);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (parentIsFile)
        QCOMPARE(readBytes(blocker), QByteArray("old bytes"));
    else
        QCOMPARE(readBytes(blocker + QStringLiteral("/inside.txt")), QByteArray("old bytes"));
}

void TextFileTest::writeFileTooLarge()
{
    // A file-size limit stands in for a full disk: the write is cut short part way.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    writeBytes(path, "old bytes");
    files::LoadDocument(path);
    frmNotePad *document = editor->window(2);
    document->Text1->setText(QByteArray(256 * 1024, 'x'));

    {
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        files::WriteDocument(document, path);
    }

    verifyFailedWrite(document, path.toUpper(), QStringLiteral("File too large"));
    QCOMPARE(readBytes(path), QByteArray("old bytes"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
}

void TextFileTest::writeThroughSymlinkKeepsLinkAndMode()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    writeBytes(target, "old");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, link));
    frmNotePad *document = documentWith("through the link");

    files::WriteDocument(document, link);

    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(readBytes(target), QByteArray("through the link\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(document->caption(), link.toUpper());
    QCOMPARE(document->filePath(), link);
}

QTEST_MAIN(TextFileTest)
#include "tst_textfile.moc"
