// SPDX-License-Identifier: GPL-3.0-or-later
// The longest line, large pastes and running out of memory in a text area.
#include "textareatest.h"

class TestTextLimits : public QObject
{
    Q_OBJECT

private slots:
    void documentHasNoStyleBytes();
    void loadedTextHasRoomForTyping_data();
    void loadedTextHasRoomForTyping();
    void longestLine_data();
    void longestLine();
    void lineLengthCheck_data();
    void lineLengthCheck();
    void pasteThatMakesALineTooLong_data();
    void pasteThatMakesALineTooLong();
    void editThatMakesALineTooLong_data();
    void editThatMakesALineTooLong();
    void largePasteKeepsWrapAndUndo();
    void largePasteShowsTheCaret();
    void farSelectionIsShown();
    void largePasteShowsTheWaitCursor_data();
    void largePasteShowsTheWaitCursor();
    void outOfMemory_data();
    void outOfMemory();
    void largePasteInPieces_data();
    void largePasteInPieces();
    void longLinedText_data();
    void longLinedText();
};

void TestTextLimits::longestLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("longest");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no line end") << QByteArray("abc") << 3;
    QTest::newRow("CR LF") << QByteArray("ab\r\nabcd\r\n") << 4;
    QTest::newRow("lone CR and LF") << QByteArray("abcde\rab\nabc") << 5;
    QTest::newRow("longest last") << QByteArray("a\n\nabcdef") << 6;
    QTest::newRow("NUL is no line end") << QByteArray("a\0b\r\n", 5) << 3;
}

void TestTextLimits::longestLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, longest);
    QCOMPARE(textlayout::longestLine({text.constData(), size_t(text.size())}), qsizetype(longest));
}

// Rows: the pieces a file is read in, and the first one at which it must be refused (-1: none).
void TestTextLimits::lineLengthCheck_data()
{
    constexpr int limit = int(textlayout::kLongestLine);
    const QByteArray a(1, 'a');
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("refusedAt");
    QTest::newRow("short lines") << QList<QByteArray>{QByteArray("short line\r\n").repeated(100000)} << -1;
    QTest::newRow("a line at the limit") << QList<QByteArray>{a.repeated(limit) + "\n"} << -1;
    QTest::newRow("one byte over") << QList<QByteArray>{a.repeated(limit + 1)} << 0;
    QTest::newRow("over in the middle") << QList<QByteArray>{"ab\r\n" + a.repeated(limit + 1) + "\r\nab"} << 0;
    QTest::newRow("at the limit across pieces") << QList<QByteArray>{a.repeated(1000), a.repeated(limit - 1000) + "\r\nxyz"} << -1;
    QTest::newRow("over across pieces") << QList<QByteArray>{a.repeated(1000), a.repeated(limit - 999)} << 1;
    QTest::newRow("the last line goes on") << QList<QByteArray>{"ab\n" + a.repeated(limit - 5), a.repeated(5) + "\n", a} << -1;
    QTest::newRow("the last line goes over") << QList<QByteArray>{"ab\n" + a.repeated(limit - 5), a.repeated(6)} << 1;
    QTest::newRow("the limit at a piece's end") << QList<QByteArray>{a.repeated(limit), "\n" + a.repeated(limit)} << -1;
    QTest::newRow("CR alone ends a line") << QList<QByteArray>{QByteArray(100, 'x').append('\r').repeated(5000)} << -1;
    QTest::newRow("lines just over half the limit")
        << QList<QByteArray>{a.repeated(limit / 2 + 1).append('\n').repeated(6)} << -1;
    QTest::newRow("empty pieces") << QList<QByteArray>{QByteArray(), a.repeated(limit), QByteArray(), a} << 3;
}

void TestTextLimits::lineLengthCheck()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, refusedAt);
    textlayout::LineLengthCheck check;
    int refused = -1;
    for (int i = 0; i < pieces.size() && refused < 0; ++i) {
        if (!check.add({pieces[i].constData(), size_t(pieces[i].size())}))
            refused = i;
    }
    QCOMPARE(refused, refusedAt);
}

// Rows: the text, the selection replaced, what goes in, and whether it must be refused because a
// line, joined with what stays of the lines around the selection, grows past the limit.
void TestTextLimits::pasteThatMakesALineTooLong_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("pasted");
    QTest::addColumn<bool>("refused");
    const QByteArray line(kLimit - 10, 'a');
    QTest::newRow("fills the line exactly") << line << int(line.size()) << 0 << QByteArray(10, 'b') << false;
    QTest::newRow("one byte past the limit") << line << int(line.size()) << 0 << QByteArray(11, 'b') << true;
    QTest::newRow("its first line joins the text before")
        << line << int(line.size()) << 0 << QByteArray(11, 'b') + "\r\nshort" << true;
    QTest::newRow("its last line joins the text after")
        << QByteArray("x\r\n") + line << 3 << 0 << "short\r\n" + QByteArray(11, 'b') << true;
    QTest::newRow("a long line of its own")
        << QByteArray("x") << 1 << 0 << "\r\n" + QByteArray(kLimit + 1, 'b') + "\r\n" << true;
    QTest::newRow("the selection's line break goes")
        << QByteArray(kLimit / 2, 'a') + "\r\n" + QByteArray(kLimit / 2, 'c') << int(kLimit / 2) << 2
        << QByteArray("b") << true;
    QTest::newRow("replaces the long line itself")
        << "x\r\n" + line + "\r\ny" << 3 << int(line.size()) << QByteArray(kLimit, 'b') << false;
}

void TestTextLimits::pasteThatMakesALineTooLong()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, pasted);
    QFETCH(bool, refused);
    ScriptedPlatform desktop;
    TextArea text;
    const RefusalLog refusals(text);
    text.setText(initial);
    text.setSelStart(start);
    text.setSelLength(length);

    text.setSelText(pasted);

    QVERIFY(desktop.messages.isEmpty());
    if (refused) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(refusals, QList<EditRefusal>{EditRefusal::TooLargeToPaste});
    } else {
        QCOMPARE(text.text(), initial.left(start) + pasted + initial.mid(start + length));
        QVERIFY(refusals.isEmpty());
    }
}

// Rows: a text, a selection from anchor to caret (bytes), an edit, what it leaves, and whether it
// must be refused because a line would grow past the limit. Each kind at the limit and one byte
// under it.
void TestTextLimits::editThatMakesALineTooLong_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("refused");

    // Lines of NUL where the edit allows it: the widget lays them out four times as fast as letters.
    const char nul = '\0';
    struct Growing
    {
        const char *name;
        Edit edit;
        QByteArray added; // at the end of the line
        bool selectFirst = false;
    };
    for (const Growing &row : {Growing{"typed", Edit::Type, "x"}, Growing{"input method", Edit::InputMethod, "x"},
                               Growing{"Tab", Edit::Tab, "\t"}, Growing{"Ctrl+D", Edit::Duplicate, QByteArray(1, nul), true}}) {
        for (const qsizetype length : {kLimit, kLimit - 1}) {
            const QByteArray line(length, nul);
            QTest::addRow("%s, line of %lld", row.name, qlonglong(length))
                << line << (row.selectFirst ? 0 : int(length)) << (row.selectFirst ? 1 : int(length)) << int(row.edit)
                << line + row.added << (length == kLimit);
        }
    }
    // Two lines whose join is one byte past the limit, or exactly at it.
    struct Joining
    {
        const char *name;
        Edit edit;
        bool atSecond; // the caret at the start of the second line, else at the end of the first
        bool selectBreak;
        QByteArray typed;
        char filler; // letters where a word move decides what goes
    };
    for (const Joining &row : {Joining{"Backspace", Edit::Backspace, true, false, {}, nul},
                               Joining{"Delete", Edit::Delete, false, false, {}, nul},
                               Joining{"Ctrl+Backspace", Edit::WordLeft, true, false, {}, 'a'},
                               Joining{"Ctrl+Delete", Edit::WordRight, false, false, {}, 'a'},
                               Joining{"Backspace over the break", Edit::Backspace, true, true, {}, nul},
                               Joining{"Cut of the break", Edit::Cut, true, true, {}, nul},
                               Joining{"menu Delete of the break", Edit::MenuDelete, true, true, {}, nul},
                               Joining{"typed over the break", Edit::Type, true, true, "x", nul}}) {
        for (const qsizetype joined : {kLimit + 1, kLimit}) {
            const qsizetype first = kLimit / 2;
            const qsizetype second = joined - first - row.typed.size();
            const QByteArray a(first, row.filler);
            const QByteArray b(second, row.filler);
            const int caret = int(row.atSecond ? first + 2 : first);
            QTest::addRow("%s, joined %lld", row.name, qlonglong(joined))
                << a + "\r\n" + b << (row.selectBreak ? int(first) : caret) << caret << int(row.edit)
                << a + row.typed + b << (joined > kLimit);
        }
    }
    // Whole lines moved or taken away: nothing joins, whatever their lengths.
    const QByteArray a(kLimit, nul);
    const QByteArray b = QByteArray(kLimit - 1, nul) + 'b';
    QTest::newRow("Ctrl+T, two full lines") << a + "\r\n" + b << int(a.size() + 3) << int(a.size() + 3)
                                            << int(Edit::Transpose) << b + "\r\n" + a << false;
    QTest::newRow("Ctrl+Shift+L between full lines")
        << a + "\r\nx\r\n" + b << int(a.size() + 2) << int(a.size() + 2) << int(Edit::LineDelete) << a + "\r\n" + b
        << false;
}

void TestTextLimits::editThatMakesALineTooLong()
{
    QFETCH(QByteArray, initial);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, edit);
    QFETCH(QByteArray, after);
    QFETCH(bool, refused);
    ScriptedPlatform desktop;
    TextArea text;
    const RefusalLog refusals(text);
    // Wrapping would lay out a line this long after every change: a third of a second each.
    text.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_NONE));
    text.setText(initial);
    text.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), long(caret));
    QSignalSpy changes(&text, &TextArea::textChanged);

    switch (Edit(edit)) {
    case Edit::Type: QTest::keyClick(&text, Qt::Key_X); break;
    case Edit::InputMethod: {
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("x"));
        QCoreApplication::sendEvent(&text, &event);
        break;
    }
    case Edit::Tab: QTest::keyClick(&text, Qt::Key_Tab); break;
    case Edit::Duplicate: QTest::keyClick(&text, Qt::Key_D, Qt::ControlModifier); break;
    case Edit::Backspace: QTest::keyClick(&text, Qt::Key_Backspace); break;
    case Edit::Delete: QTest::keyClick(&text, Qt::Key_Delete); break;
    case Edit::WordLeft: QTest::keyClick(&text, Qt::Key_Backspace, Qt::ControlModifier); break;
    case Edit::WordRight: QTest::keyClick(&text, Qt::Key_Delete, Qt::ControlModifier); break;
    case Edit::Cut: QTest::keyClick(&text, Qt::Key_X, Qt::ControlModifier); break;
    case Edit::MenuDelete: triggerMenuItem(text, QStringLiteral("Delete")); break;
    case Edit::Transpose: QTest::keyClick(&text, Qt::Key_T, Qt::ControlModifier); break;
    case Edit::LineDelete: QTest::keyClick(&text, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); break;
    }

    if (refused) {
        // Some refusals are made inside the widget's change notice and told just after it.
        QTRY_COMPARE(refusals.size(), 1);
        QCOMPARE(refusals.constFirst(), EditRefusal::LineTooLong);
        QVERIFY(desktop.messages.isEmpty());
        QCOMPARE(text.text(), initial);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0L);
        return;
    }
    QCOMPARE(text.text(), after);
    QVERIFY(textlayout::longestLine(text.view()) <= kLimit);
    // Undo and redo go back and forth between texts that were each allowed.
    text.undo();
    QCOMPARE(text.text(), initial);
    text.redo();
    QCOMPARE(text.text(), after);
    QCoreApplication::processEvents();
    QVERIFY(refusals.isEmpty());
    QVERIFY(desktop.messages.isEmpty());
}

namespace {

// Lines enough for the wrap to be held off while they go in.
QByteArray largePasteOf(const QByteArray &line)
{
    QByteArray pasted;
    while (pasted.size() < 200 * 1024)
        pasted += line;
    return pasted;
}

// Shown, holding "before after", the caret between the words.
bool showWithCaretInside(TextArea &text, QSize size)
{
    text.resize(size);
    text.show();
    if (!QTest::qWaitForWindowExposed(&text))
        return false;
    text.setText("before after");
    text.setSelStart(7);
    return true;
}

// Whether the caret's whole row is inside the view.
bool caretRowShown(const TextArea &text)
{
    const long y = text.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                      text.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    return y >= 0 && y + text.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL) <= text.viewport()->height();
}

} // namespace

void TestTextLimits::largePasteKeepsWrapAndUndo()
{
    const QByteArray pasted = largePasteOf("a pasted line of some words\r\n");
    TextArea text;
    QVERIFY(showWithCaretInside(text, {300, 200}));

    text.setSelText(pasted);

    QCOMPARE(text.text(), "before " + pasted + "after");
    QCOMPARE(text.selStart(), int(7 + pasted.size()));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE), long(QsciScintillaBase::SC_WRAP_WORD));
    text.undo();
    QCOMPARE(text.text(), QByteArray("before after"));
}

void TestTextLimits::largePasteShowsTheCaret()
{
    // Lines of several rows each in a short view: the widget scrolls to the caret while the wrap
    // is held off, counting each line as one row, and the wrap that follows pushes it back down.
    const QByteArray pasted =
        largePasteOf("a pasted line of some words, long enough to wrap at this width more than once or twice\r\n");
    TextArea text;
    QVERIFY(showWithCaretInside(text, {300, 150}));
    QCoreApplication::processEvents();
    QSignalSpy painted(&text, &QsciScintillaBase::SCN_PAINTED);

    text.setSelText(pasted);

    QCOMPARE(text.selStart(), int(7 + pasted.size()));
    // Judged only once a paint has wrapped the rows above the caret.
    QTRY_VERIFY(!painted.isEmpty() && caretRowShown(text));
}

void TestTextLimits::farSelectionIsShown()
{
    // A text too large to be wrapped whole: only the lines shown are wrapped, so the widget's own
    // scroll to a selection near the end counts the rows above it unwrapped, as Find makes it.
    const QByteArray line("a line of some words, long enough to wrap at this width more than once or twice\r\n");
    const QByteArray text = line.repeated(int(2 * textlayout::kBackgroundWrapBytes / line.size())) + "needle\r\n";
    TextArea area;
    area.resize(300, 150);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setText(text);
    QCoreApplication::processEvents();
    QSignalSpy painted(&area, &QsciScintillaBase::SCN_PAINTED);

    area.setSelStart(int(text.size()) - 8);
    area.setSelLength(6);

    QCOMPARE(area.selText(), QByteArray("needle"));
    QTRY_VERIFY(!painted.isEmpty() && caretRowShown(area));
}

// Rows: a paste, and whether it is over 1 MB in the document's encoding.
void TestTextLimits::largePasteShowsTheWaitCursor_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("waits");
    const QString lines = QStringLiteral("a pasted line\r\n").repeated(1000 * 1000 / 15);
    QTest::newRow("1 MB") << QByteArray("x") << lines + QString(1000 * 1000 - lines.size(), QLatin1Char('z')) << false;
    QTest::newRow("one byte over 1 MB") << QByteArray("x") << lines + QString(1000 * 1000 + 1 - lines.size(), QLatin1Char('z'))
                                        << true;
    // Fewer characters than bytes.
    const QString euros = QString(QChar(0x20AC)).repeated(80 * 1000) + QStringLiteral("\r\n");
    QTest::newRow("over 1 MB in UTF-8 only") << QByteArray("x") << euros.repeated(5) << true;
    QTest::newRow("the same in ISO-8859-1") << QByteArray("\xff") << euros.repeated(5) << false;
    QTest::newRow("in pieces") << QByteArray("x") << lines.repeated(2) << true;
}

void TestTextLimits::largePasteShowsTheWaitCursor()
{
    QFETCH(QByteArray, initial);
    QFETCH(QString, pasted);
    QFETCH(bool, waits);
    ScriptedPlatform desktop;
    TextArea text;
    text.setText(initial);
    desktop.clipboard = pasted;

    text.paste();

    QCOMPARE(text.selectedCharacters(), QString());
    QCOMPARE(text.length(), int(QStringView(pasted).toUcs4().size()) + 1);
    QCOMPARE(desktop.waitCalls > 0, waits);
    QCOMPARE(desktop.waitDepth, 0);
}

// Rows: a load or a paste of so many MiB with so much address space left, and the refusal shown.
// Each runs in a child beside a document with unsaved text, which must come through as it was.
void TestTextLimits::outOfMemory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mebibytes");
    QTest::addColumn<int>("headroom");
    QTest::addColumn<QString>("refusal"); // empty: none, the text goes in
    // The file's bytes are read whole before the text area is given them.
    QTest::newRow("load") << "load" << 48 << 80 << "Can't open file: ";
    // Read ahead, they go into the text area's buffer as they are read.
    QTest::newRow("load ahead") << "load ahead" << 48 << 80 << QString();
    QTest::newRow("load ahead, no room for the text area's buffer") << "load ahead" << 48 << 40 << "Can't open file: ";
    QTest::newRow("paste, no room for the text") << "paste" << 32 << 16 << "The text is too large to paste.";
    QTest::newRow("paste, room for the text only") << "paste" << 32 << 50 << "The text is too large to paste.";
    QTest::newRow("paste with room for it") << "paste" << 4 << 200 << QString();
    // The deletion keeps a copy of what it takes, for its undo.
    QTest::newRow("delete") << "delete" << 64 << 16 << "There is not enough memory for this change.";
}

void TestTextLimits::outOfMemory()
{
    QFETCH(QString, kind);
    QFETCH(int, mebibytes);
    QFETCH(int, headroom);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QString argument = QString::number(mebibytes);
    const bool load = kind.startsWith(QLatin1String("load"));
    if (load) {
        argument = dir.filePath(QStringLiteral("big.txt"));
        QFile big(argument);
        QVERIFY(big.open(QIODevice::WriteOnly));
        const QByteArray lines = QByteArray("a line of the file\r\n").repeated(1024 * 1024 / 20);
        for (int i = 0; i < mebibytes; ++i)
            QVERIFY(big.write(lines) == lines.size());
        big.close();
        if (!refusal.isEmpty())
            refusal += argument;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A failed allocation throws rather than stopping the run; freed blocks are reused at once.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS"))
                                                           + QStringLiteral(":allocator_may_return_null=1:quarantine_size_mb=0"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(MEMORY_CHILD), {kind, argument, QString::number(headroom)});
    QVERIFY(child.waitForFinished(100000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output + QString::fromUtf8(child.readAllStandardError()).right(3000)));
    QByteArray text("unsaved");
    if (!load && (refusal.isEmpty() || kind == QLatin1String("delete"))) {
        const QByteArray line(PASTED_LINE);
        text += line.repeated(int(qint64(mebibytes) * 1024 * 1024 / line.size()));
    }
    const auto digest = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    };
    QCOMPARE(output, (refusal.isEmpty() ? QString() : QStringLiteral("message: %1\n").arg(refusal))
                         + QStringLiteral("documents: %1\nother: %2\ntyped: %3\n")
                               .arg(load && refusal.isEmpty() ? 2 : 1)
                               .arg(digest(text), digest(text + '!')));
}

// Rows: a paste larger than the pieces a UTF-8 document takes it in, and whether it is refused.
// It must do what the same bytes put in at once do.
void TestTextLimits::largePasteInPieces_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("refused");
    QString lines;
    while (lines.size() <= (1 << 20) + 100)
        lines += QStringLiteral("a pasted line\r\n");
    QTest::newRow("short lines") << lines << false;
    // A pair across the end of the first piece, and what becomes U+FFFD on either side of it.
    QTest::newRow("characters of every length")
        << lines.left((1 << 20) - 1) + QString::fromUcs4(U"\U0001F600") + QChar(0xD800) + QChar(0xFFFE) + QChar(0xDC00)
               + QString::fromUcs4(U"\u00e9\u20ac\U0010FFFF\r\n") + lines
        << false;
    // Lines short in UTF-16 units: one fills the limit in bytes, one goes past it.
    const QString euros(kLimit / 3, QChar(0x20AC));
    QTest::newRow("a line as long in bytes as allowed") << lines + euros + QStringLiteral("\r\n") + lines << false;
    QTest::newRow("a line too long in bytes") << lines + euros + QChar(0x20AC) + lines << true;
    QTest::newRow("its first line joins the text before") << euros + lines << true;
}

void TestTextLimits::largePasteInPieces()
{
    QFETCH(QString, pasted);
    QFETCH(bool, refused);
    // With an assistive tool listening, a paste goes in at once.
    QVERIFY(!QAccessible::isActive());
    ScriptedPlatform desktop;
    const QByteArray initial("before [selected] after");
    // The same paste into two documents: in pieces, and as the bytes put in at once.
    TextArea text;
    TextArea atOnce;
    for (TextArea *area : {&text, &atOnce}) {
        area->setText(initial);
        area->setSelStart(6);
        area->setSelLength(11);
    }
    const auto selection = [](const TextArea &area) {
        return std::pair(area.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                         area.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    };

    const RefusalLog atOnceRefusals(atOnce);
    const std::optional<EditRefusal> refusal = text.replaceSelection(pasted);
    atOnce.setSelText(forUtf8Document(pasted).toUtf8());

    QVERIFY(desktop.messages.isEmpty());
    if (refused) {
        QCOMPARE(text.text(), initial);
        QCOMPARE(refusal, std::optional(EditRefusal::TooLargeToPaste));
        QCOMPARE(atOnceRefusals, QList<EditRefusal>{EditRefusal::TooLargeToPaste});
        QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_CANUNDO), 0L);
        return;
    }
    QVERIFY(!refusal);
    QVERIFY(atOnceRefusals.isEmpty());
    QVERIFY(text.text() == atOnce.text());
    QCOMPARE(selection(text), selection(atOnce));
    QCOMPARE(text.length(), atOnce.length());
    QCOMPARE(text.length(), int(6 + forUtf8Document(pasted).toUcs4().size() + 6));
    for (TextArea *area : {&text, &atOnce})
        area->undo();
    QCOMPARE(text.text(), initial);
    QCOMPARE(selection(text), selection(atOnce));
    for (TextArea *area : {&text, &atOnce})
        area->redo();
    QVERIFY(text.text() == atOnce.text());
    QCOMPARE(selection(text), selection(atOnce));
    QCOMPARE(text.selStart(), atOnce.selStart());
}

void TestTextLimits::longLinedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QByteArray mixed = "first line\r\n";
    while (mixed.size() < 2 * kLimit)
        mixed += "\xE2\x82\xAC\xF0\x9F\x98\x80" "ab\xC3\xA9"; // 3, 4, 1, 1 and 2 bytes
    QTest::newRow("UTF-8, characters of every length across the breaks") << mixed + "\r\nlast" << TextEncoding::Utf8;
    QByteArray digits;
    while (digits.size() <= kLimit)
        digits += "0123456789\xE9";
    QTest::newRow("Latin-1") << digits << TextEncoding::Latin1;
}

void TestTextLimits::longLinedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    ScriptedPlatform desktop;
    TextArea text;
    text.resize(300, 200);
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    text.setLongLinedText(bytes);
    QCOMPARE(text.encoding(), encoding);
    QVERIFY(text.hasDisplayBreaks());
    QVERIFY(text.isReadOnly());

    // The file's characters, and where each starts among its bytes.
    const QString characters = encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    const QList<uint> points = characters.toUcs4();
    QList<int> starts;
    for (int b = 0; b < bytes.size(); ++b) {
        if (encoding == TextEncoding::Latin1 || (uchar(bytes[b]) & 0xC0) != 0x80)
            starts.append(b);
    }
    starts.append(int(bytes.size()));
    QCOMPARE(text.length(), int(points.size()));
    const auto charactersOf = [&points](int from, int count) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + from), count);
    };

    // Ranges around every break: the characters on both sides of it, as the file has them.
    QAccessibleTextInterface *accessible = QAccessible::queryAccessibleInterface(&text)->textInterface();
    QVERIFY(accessible);
    QCOMPARE(accessible->characterCount(), int(points.size()));
    const std::string_view shown = text.view();
    int breaks = 0;
    for (size_t at = shown.find("\n"); at != std::string_view::npos; at = shown.find("\n", at + 1)) {
        if (shown[at - 1] == '\r')
            continue; // the file's own line end
        ++breaks;
        const int around = text.toCharacter(long(at));
        QCOMPARE(text.toCharacter(long(at) + 1), around); // both sides of the break
        for (const auto &[from, count] : {std::pair(around - 3, 7), std::pair(around, 1), std::pair(around - 1, 1)}) {
            text.setSelStart(from);
            text.setSelLength(count);
            QCOMPARE(text.selStart(), from);
            QCOMPARE(text.selLength(), count);
            QCOMPARE(text.selText(), bytes.mid(starts[from], starts[from + count] - starts[from]));
            text.copy();
            QCOMPARE(desktop.clipboard, charactersOf(from, count));
            QCOMPARE(accessible->text(from, from + count), charactersOf(from, count));
            QCOMPARE(text.toFileByte(from), long(starts[from]));
            QCOMPARE(text.fromFileByte(starts[from]), from);
        }
    }
    QVERIFY(breaks >= kLimit / DisplayBreaks::kRun);

    // The ends, and the whole text.
    QCOMPARE(text.toCharacter(0), 0);
    QCOMPARE(text.toCharacter(long(shown.size())), int(points.size()));
    QCOMPARE(accessible->text(0, int(points.size())), characters);
    text.setSelStart(0);
    text.setSelLength(int(points.size()));
    QCOMPARE(text.selText(), bytes);
}


void TestTextLimits::documentHasNoStyleBytes()
{
    TextArea text;
    text.setText("plain");
    QVERIFY(text.SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS) & QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    // Nor the layout of every line it has wrapped.
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE), long(QsciScintillaBase::SC_CACHE_PAGE));
    QCOMPARE(text.SendScintilla(QsciScintillaBase::SCI_GETEOLMODE), long(QsciScintillaBase::SC_EOL_CRLF));
    QCOMPARE(text.text(), QByteArray("plain"));
}

// The widget's text buffer stays where it is while keys are typed: grown, it would be copied whole
// on the first key, a stall and a sixth of the text more in memory for a large file.
void TestTextLimits::loadedTextHasRoomForTyping_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");

    const QByteArray lines = QByteArray("lorem ipsum\r\n").repeated(4000);
    QTest::newRow("at the start") << lines << 0 << QStringLiteral("x");
    QTest::newRow("at the end") << lines << int(lines.size()) << QStringLiteral("x");
    QTest::newRow("in the middle, a word and lines") << lines << 30001 << QStringLiteral("word\rand more\r");
    QTest::newRow("one line") << QByteArray("a") << 1 << QStringLiteral("x");
    QTest::newRow("a hundred keys") << lines << 7 << QString(100, QLatin1Char('y'));
}

void TestTextLimits::loadedTextHasRoomForTyping()
{
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(QString, typed);

    TextArea area;
    area.setText(text);
    // The start of the text as it went in; the whole text read at once also takes room, for a NUL
    // after it.
    const long before = area.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, long(text.size()));
    const auto buffer = [&area] { return area.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER); };
    QCOMPARE(buffer(), before);
    area.setSelStart(caret);
    QTest::keyClicks(&area, typed);
    QCOMPARE(area.length(), int(text.size()) + int(typed.size()) + int(typed.count(QLatin1Char('\r'))));
    QCOMPARE(buffer(), before);
}

QTEST_MAIN(TestTextLimits)
#include "tst_textlimits.moc"
