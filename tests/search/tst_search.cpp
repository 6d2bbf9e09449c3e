// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorfixture.h"

#include "platform/platform.h"
#include "search/finddialog.h"
#include "search/findcommands.h"
#include "search/search.h"
#include "search/textsearch.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "text/textlayout.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using search::SearchState;

namespace {

// Checks the search behind Find Next: from the caret, the shared search state and the document's
// text to the new selection, the updated state and the "Cannot find" message. Tables of worked
// cases come first, run step by step through search::SearchNext(). Then random cases compare it
// with referenceStep(), a plain model that shares no code with it. The last tests go lower:
// FindDown and FindUp reading a text in small stretches must agree with a search of the whole, and
// matches must survive the breaks put into very long lines for display. Tests place the text and
// selection, fill in search::state(), and only then search.
QString notFound(const QString &findText)
{
    return QStringLiteral("Cannot find \"") + findText + QLatin1Char('"');
}

// The text goes in first, because start and length count characters of the new text, and the
// length counts from the start.
void place(TextArea *area, const QByteArray &text, int selStart, int selLength)
{
    area->setText(text);
    area->setSelStart(selStart);
    area->setSelLength(selLength);
}

// One search step written straight from the rules, counting search positions from 1.
struct Outcome
{
    int selStart = 0;
    int selLength = 0;
    // True for a miss, in which case the other two fields repeat the selection from before the
    // step.
    bool message = false;
    bool operator==(const Outcome &) const = default;
};

// Folds a to z and the Latin-1 letters E0 to FE by subtracting 20h, so é (E9) becomes É (C9). F7
// is left out: it is the division sign, and 20h below it stands the multiplication sign. FF stays
// too, as the capital of ÿ lies outside Latin-1.
QChar upper(QChar ch)
{
    const char16_t u = ch.unicode();
    const bool lower = (u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7);
    return lower ? QChar(char16_t(u - 0x20)) : ch;
}

// Works one character at a time, so the length stays the same and a position in the folded text is
// also one in the original. QString::toUpper() would turn ß into two letters.
QString upper(const QString &text)
{
    QString result = text;
    for (QChar &ch : result)
        ch = upper(ch);
    return result;
}

Outcome referenceStep(const QString &text, int selStart, int selLength, const SearchState &st)
{
    const int c = selStart;
    // The offset is 1 when the caret still stands on the last match, so that the search moves past
    // it. A fresh search drops the offset and may find that same place again.
    int o = c == st.lastMatchStart ? 1 : 0;
    if (st.freshSearch != 0)
        o = 0;
    const int s = c + o;
    const QString pattern = st.matchCase != 0 ? st.findText : upper(st.findText);
    const QString subject = st.matchCase != 0 ? text : upper(text);
    // Near the end mid() returns fewer characters than the pattern has, so the comparison fails
    // without a bounds check. The pattern must not be empty; the random test draws at least one
    // character.
    const auto occursAt = [&](int p) { return subject.mid(p - 1, pattern.size()) == pattern; };

    int found = 0;
    // Down from caret 1 on the last match in "abcabc", looking for "bc": s is 2, p runs from 3,
    // and the hit at p = 5 gives selStart 4. On a fresh search s is 1, p starts at 2, and the
    // selection is found again at 1.
    if (st.searchDirection == 1) {
        for (int p = s + 1; p <= subject.size() && !found; ++p)
            found = occursAt(p) ? p : 0;
    } else {
        // Up starts at s - 1, so from caret 4 with offset 0 the first index tried is 2 and the
        // character just before the caret is passed over. With offset 1 it would be index 3. Just
        // the start of a match is bounded by the caret; its end may lie beyond.
        for (int p = s - 1; p >= 1 && !found; --p)
            found = occursAt(p) ? p : 0;
    }
    // Positions count from 1, so 0 is free to mean that nothing was found.
    if (found)
        return {found - 1, int(st.findText.size()), false};
    return {selStart, selLength, true};
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void init() { editor.emplace(); }
    void cleanup() { editor.reset(); }

    void searchNext_data();
    void searchNext();
    void lastMatchStartCarriesOverBetweenWindows();
    void nothingHappensWithoutADocumentWindow();
    void findTakesTheSelectedCharacters_data();
    void findTakesTheSelectedCharacters();
    void matchesReferenceModel_data();
    void matchesReferenceModel();
    void readStretchesMatchWholeText_data();
    void readStretchesMatchWholeText();
    void findAcrossDisplayBreak_data();
    void findAcrossDisplayBreak();

private:
    TextArea *area() const { return editor->active()->Text1; }

    std::optional<EditorFixture> editor;
};

void TestSearch::searchNext_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<int>("matchCase");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<int>("lastMatchStart");
    QTest::addColumn<int>("freshSearch");
    // The selection's start after each successive search, or '-' for the not-found message.
    QTest::addColumn<QString>("steps");

    const QByteArray abcabc("abcabc");
    // After the match at 4 the search fails and leaves the caret there, so a repeat fails in the
    // same way: there is no wrapping round to the top.
    QTest::newRow("down bc, then on, then past the end") << abcabc << "bc" << 0 << 1 << 0 << 0 << 0 << -1 << "1 4 - -";
    QTest::newRow("up abc from the end to the start") << abcabc << "abc" << 0 << 0 << 6 << 0 << 0 << 0 << "3 0 -";
    QTest::newRow("up a passes over the a before the caret") << abcabc << "a" << 0 << 0 << 4 << 0 << 0 << -1 << "0 -";
    // The match covers 2 to 4 and so ends behind the caret at 4. It counts, because it starts
    // before the caret.
    QTest::newRow("up cab reaches past the caret") << abcabc << "cab" << 0 << 0 << 4 << 0 << 0 << -1 << "2 -";
    QTest::newRow("empty text, down") << QByteArray() << "x" << 0 << 1 << 0 << 0 << 0 << -1 << "- -";
    // Upward from caret 0 the first position is -1 with offset 0, and 0 with offset 1 in the next
    // row. Both lie before the text and must give a miss, not a read out of range.
    QTest::newRow("empty text, up, o = 0") << QByteArray() << "x" << 0 << 0 << 0 << 0 << 7 << 0 << "-";
    QTest::newRow("empty text, up, o = 1") << QByteArray() << "x" << 0 << 0 << 0 << 0 << 0 << 0 << "-";
    QTest::newRow("up from caret 0") << QByteArray("abc") << "a" << 0 << 0 << 0 << 0 << 0 << -1 << "-";
    QTest::newRow("down from the end") << abcabc << "c" << 0 << 1 << 6 << 0 << 0 << -1 << "-";
    QTest::newRow("ignoring case") << QByteArray("Abc abc") << "ABC" << 0 << 1 << 0 << 0 << 0 << -1 << "0 4 -";
    QTest::newRow("match case") << QByteArray("Abc abc") << "ABC" << 1 << 1 << 0 << 0 << 0 << -1 << "-";
    QTest::newRow("any non-zero matchCase matches case") << QByteArray("Abc abc") << "ABC" << 2 << 1 << 0 << 0 << 0 << -1 << "-";
    QTest::newRow("any direction but 1 is up") << abcabc << "abc" << 0 << 2 << 6 << 0 << 0 << 0 << "3 0 -";
    // A search moves on by one character, not by the length of the match, so "aa" is found at 0, 1
    // and 2 in "aaaa".
    QTest::newRow("overlapping occurrences") << QByteArray("aaaa") << "aa" << 0 << 1 << 0 << 0 << 0 << -1 << "0 1 2 -";
    // This row and the next differ in freshSearch alone. Caret and last match are both 1: fresh
    // finds 1 again, not fresh goes to 4.
    QTest::newRow("fresh search repeats the selection") << abcabc << "bc" << 0 << 1 << 1 << 2 << 1 << -1 << "1 4";
    QTest::newRow("without fresh search it moves on") << abcabc << "bc" << 0 << 1 << 1 << 2 << 1 << 0 << "4 -";
    // Not fresh, but the caret at 1 is not the last match at 0, so no offset applies and the
    // occurrence at the caret counts.
    QTest::newRow("caret off lastMatchStart counts itself") << abcabc << "bc" << 0 << 1 << 1 << 0 << 0 << 0 << "1 4";
    QTest::newRow("Latin-1 letters fold") << QStringLiteral(u"ÉTÉ été").toLatin1() << QStringLiteral(u"été") << 0 << 1 << 0 << 0 << 0 << -1 << "0 4 -";
    QTest::newRow("thorn, the last letter that folds") << QStringLiteral(u"xÞ þ").toLatin1() << QStringLiteral(u"þ") << 0 << 1 << 0 << 0 << 0 << -1 << "1 3 -";
    QTest::newRow("division and multiplication signs stay apart") << QStringLiteral(u"×").toLatin1() << QStringLiteral(u"÷") << 0 << 1 << 0 << 0 << 0 << -1 << "-";
    QTest::newRow("y with diaeresis has no upper case here") << QStringLiteral(u"?ÿ").toLatin1() << QStringLiteral(u"Ÿ") << 0 << 1 << 0 << 0 << 0 << -1 << "-";
    // A plain conversion of the pattern to Latin-1 would turn the euro sign into a question mark
    // and wrongly match "a?b".
    QTest::newRow("beyond Latin-1 is not a question mark") << QByteArray("a?b") << QStringLiteral(u"a€b") << 1 << 1 << 0 << 0 << 0 << -1 << "-";
    // 32770 cut to 16 bits is -32766: the caret must not be taken for the last match.
    const QByteArray long_ = QByteArray("ab").repeated(20000);
    QTest::newRow("caret beyond 32767, not the last match") << long_ << "ab" << 0 << 1 << 32770 << 0 << -32766 << 0 << "32770 32772";
    // With the full value stored, caret and last match are equal, so the "ab" at 32770 is skipped
    // and 32772 comes next. The row above starts from the same caret and finds 32770 first.
    QTest::newRow("caret beyond 32767 at the last match") << long_ << "ab" << 0 << 1 << 32770 << 0 << 32770 << 0 << "32772";

    // UTF-8 documents: the worked examples with b as é and c as a four-byte character, each one
    // character; then letter case, and characters beyond Latin-1.
    const auto utf8 = [](const char32_t *text) { return QString::fromUcs4(text).toUtf8(); };
    // Six characters in eight bytes. The second "éc" starts at character 4 but at byte 5, so an
    // offset left in bytes shows up in the expected steps.
    const QByteArray aecaec = utf8(U"a\u00e9ca\u00e9c");
    // Six characters again, but fourteen bytes and eight UTF-16 units, so neither of those counts
    // can pass for the number of characters.
    const QByteArray emoji = utf8(U"a\u00e9\U0001F600a\u00e9\U0001F600");
    QTest::newRow("UTF-8: down \u00e9c, then on, then past the end") << aecaec << QStringLiteral(u"\u00e9c") << 0 << 1 << 0 << 0 << 0 << -1 << "1 4 - -";
    QTest::newRow("UTF-8: up a\u00e9c from the end to the start") << aecaec << QStringLiteral(u"a\u00e9c") << 0 << 0 << 6 << 0 << 0 << 0 << "3 0 -";
    QTest::newRow("UTF-8: up a passes over the a before the caret") << aecaec << "a" << 0 << 0 << 4 << 0 << 0 << -1 << "0 -";
    QTest::newRow("UTF-8: up ca\u00e9 reaches past the caret") << aecaec << QStringLiteral(u"ca\u00e9") << 0 << 0 << 4 << 0 << 0 << -1 << "2 -";
    QTest::newRow("UTF-8: down a four-byte character") << emoji << QString::fromUcs4(U"\u00e9\U0001F600") << 1 << 1 << 0 << 0 << 0 << -1 << "1 4 -";
    QTest::newRow("UTF-8: up over four-byte characters") << emoji << QString::fromUcs4(U"a\u00e9\U0001F600") << 1 << 0 << 6 << 0 << 0 << 0 << "3 0 -";
    QTest::newRow("UTF-8: fresh search repeats the selection") << aecaec << QStringLiteral(u"\u00e9c") << 0 << 1 << 1 << 2 << 1 << -1 << "1 4";
    // CR and LF count one each: é is 0, the break 1 and 2, the euro sign 3 and the first x 4.
    // After the second break and the four-byte character at 7, the other x is 8.
    QTest::newRow("UTF-8: over CR LF and lines") << utf8(U"\u00e9\r\n\u20acx\r\n\U0001F600x") << "x" << 0 << 1 << 0 << 0 << 0 << -1 << "4 8 -";
    // The caret is at the end, 10. The search starts at 8 and so passes over the last x, at 9.
    QTest::newRow("UTF-8: up from the end over lines") << utf8(U"\u00e9\r\n\u20acx\r\n\U0001F600xx") << "x" << 0 << 0 << 10 << 0 << 0 << -1 << "8 4 -";
    QTest::newRow("UTF-8: ignoring case") << utf8(U"\u00c9t\u00e9 \u00e9T\u00c9") << QStringLiteral(u"\u00e9t\u00e9") << 0 << 1 << 0 << 0 << 0 << -1 << "0 4 -";
    QTest::newRow("UTF-8: ignoring case, up") << utf8(U"\u00c0\u00e0\u00de\u00fe") << QStringLiteral(u"\u00e0\u00fe") << 0 << 0 << 4 << 0 << 0 << 0 << "1 -";
    QTest::newRow("UTF-8: match case") << utf8(U"\u00c9t\u00e9 \u00e9T\u00c9") << QStringLiteral(u"\u00e9t\u00e9") << 1 << 1 << 0 << 0 << 0 << -1 << "-";
    QTest::newRow("UTF-8: division and multiplication signs stay apart") << utf8(U"\u00d7\u00f7") << QStringLiteral(u"\u00f7") << 0 << 1 << 0 << 0 << 0 << -1 << "1 -";
    QTest::newRow("UTF-8: y with diaeresis has no upper case here") << utf8(U"\u00ff\u0178") << QStringLiteral(u"\u0178") << 0 << 1 << 0 << 0 << 0 << -1 << "1 -";
    // Full upper-casing would make ß into "SS" and match at 0. The simple folding leaves it alone,
    // so just the ß at 2 is found.
    QTest::newRow("UTF-8: sharp s stays itself") << utf8(U"SS\u00df") << QStringLiteral(u"\u00df") << 0 << 1 << 0 << 0 << 0 << -1 << "2 -";
    QTest::newRow("UTF-8: beyond Latin-1 matches itself") << utf8(U"a\u20acb \u20acb") << QStringLiteral(u"\u20acB") << 0 << 1 << 0 << 0 << 0 << -1 << "1 4 -";
    QTest::newRow("UTF-8: beyond Latin-1 does not fold") << utf8(U"\u0101\u0100") << QStringLiteral(u"\u0100") << 0 << 1 << 0 << 0 << 0 << -1 << "1 -";
    // Byte by byte, these would match if Latin-1 folding were applied to UTF-8 bytes.
    QTest::newRow("UTF-8: lead bytes do not fold") << utf8(U"\u28a2") << QStringLiteral(u"\u00a2") << 0 << 1 << 0 << 0 << 0 << -1 << "-";
    // In UTF-8 these two are C4 A0 and C4 80. Their second bytes differ by 20h, just as those of à
    // and À do after C3, so folding second bytes without looking at the lead byte would match
    // them.
    QTest::newRow("UTF-8: only letters after C3 fold") << utf8(U"\u0120") << QStringLiteral(u"\u0100") << 0 << 1 << 0 << 0 << 0 << -1 << "-";
    // Half a surrogate pair has no UTF-8 form. It must count as not found and not be replaced by a
    // question mark, which the text does contain.
    QTest::newRow("UTF-8: a pattern character the text cannot hold") << utf8(U"a?b") << QString(QChar(0xD800)) << 0 << 1 << 0 << 0 << 0 << -1 << "-";
}

void TestSearch::searchNext()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, findText);
    QFETCH(int, matchCase);
    QFETCH(int, direction);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(int, lastMatchStart);
    QFETCH(int, freshSearch);
    QFETCH(QString, steps);

    place(area(), text, selStart, selLength);
    SearchState &st = search::state();
    st.findText = findText;
    st.matchCase = qint16(matchCase);
    st.searchDirection = qint16(direction);
    // Set as int without narrowing, unlike the fields around it, so the rows with carets beyond
    // 32767 arrive intact.
    st.lastMatchStart = lastMatchStart;
    st.freshSearch = qint16(freshSearch);

    for (const QString &step : steps.split(QLatin1Char(' '))) {
        // Taken before the call, since a miss must leave the selection exactly as it was and add
        // exactly one message.
        const int startBefore = area()->selStart();
        const int lengthBefore = area()->selLength();
        const qsizetype messagesBefore = editor->platform.messages.size();

        search::SearchNext();

        if (step == QLatin1String("-")) {
            QCOMPARE(area()->selStart(), startBefore);
            QCOMPARE(area()->selLength(), lengthBefore);
            QCOMPARE(editor->platform.messages.size(), messagesBefore + 1);
            const ScriptedPlatform::Message &shown = editor->platform.messages.constLast();
            QCOMPARE(shown.text, notFound(findText));
            QCOMPARE(shown.style, platform::kOkOnly);
            QCOMPARE(shown.title, platform::appTitle());
        } else {
            QCOMPARE(area()->selStart(), step.toInt());
            // The selection counts characters, so the pattern is measured in code points: é with a
            // four-byte character is 2, while QString::size() would say 3.
            QCOMPARE(area()->selLength(), int(findText.toUcs4().size()));
            QCOMPARE(editor->platform.messages.size(), messagesBefore);
        }
        // Holds after a miss as well: the state then records the unmoved caret, and the next step
        // counts from there.
        QCOMPARE(st.lastMatchStart, area()->selStart());
        // One search uses up the freshness, whether it found something or not.
        QCOMPARE(st.freshSearch, qint16(0));
    }
    QCOMPARE(area()->text(), text);
}

void TestSearch::lastMatchStartCarriesOverBetweenWindows()
{
    place(area(), "xxab", 0, 0);
    SearchState &st = search::state();
    st.findText = QStringLiteral("ab");
    st.freshSearch = -1;
    search::SearchNext();
    QCOMPARE(st.lastMatchStart, 2);

    frmNotePad *first = editor->active();
    workspace::NewDocument();
    QVERIFY(editor->active() != first);
    // The caret in the new document is put at 2, the very index recorded for the first one. The
    // state belongs to no window, so the search takes the "ab" at 2 for the last match and goes on
    // to 4.
    place(area(), "xxabab", 2, 0);
    search::SearchNext();
    QCOMPARE(area()->selStart(), 4); // the occurrence at the caret is passed over
    QCOMPARE(first->Text1->selStart(), 2);
}

void TestSearch::nothingHappensWithoutADocumentWindow()
{
    for (frmNotePad *window : editor->frame()->documentWindows())
        window->closeApproved();
    QTRY_VERIFY(!workspace::ActiveDocument());

    SearchState &st = search::state();
    st.findText = QStringLiteral("a");
    // Values that a search would overwrite: even a miss sets lastMatchStart to the caret and
    // freshSearch to 0. Finding both unchanged below shows that SearchNext() returned before
    // touching the state.
    st.lastMatchStart = 5;
    st.freshSearch = -1;
    search::SearchNext();
    QVERIFY(editor->platform.messages.isEmpty());
    QCOMPARE(st.lastMatchStart, 5);
    QCOMPARE(st.freshSearch, qint16(-1));
}

// Rows: the letters texts are drawn from and how they are stored. Latin-1 texts cannot hold the
// pattern's extra letters; UTF-8 texts hold some of them (all within the BMP, so the model's
// indices count characters).
// Rows: a document and its selection; Search > Find puts the selected characters in the box.
void TestSearch::findTakesTheSelectedCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("findWhat");
    QTest::newRow("UTF-8") << QString::fromUcs4(U"x\u00e9\u20ac\U0001F600").toUtf8() << QString::fromUcs4(U"\u00e9\u20ac\U0001F600");
    // The first two selected bytes would form é if read as UTF-8, but FF cannot occur in UTF-8.
    // The whole text therefore has to be read as Latin-1, with one character for each byte.
    QTest::newRow("Latin-1") << QByteArray("x\xc3\xa9\xff") << QStringLiteral(u"\u00c3\u00a9\u00ff");
}

void TestSearch::findTakesTheSelectedCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, findWhat);
    // Three characters from 1 on. In the UTF-8 row these are nine bytes, so a selection taken by
    // bytes would put a broken text in the box.
    place(area(), text, 1, 3);
    search::FindCommand(editor->active());
    QVERIFY(search::FindDialog());
    QCOMPARE(search::FindDialog()->Text1->text(), findWhat);

    // Searched for from the start, it finds that selection again.
    search::state().findText = findWhat;
    // The search works from here whether or not it is fresh: it begins at index 0 or 1, and both
    // lead to the match at 1.
    area()->setSelStart(0);
    search::SearchNext();
    QCOMPARE(area()->selStart(), 1);
    QCOMPARE(area()->selLength(), 3);
}

void TestSearch::matchesReferenceModel_data()
{
    QTest::addColumn<QString>("textLetters");
    QTest::addColumn<bool>("utf8");
    // None of these letters has a Latin-1 byte from 80h to BFh, which UTF-8 needs after a lead
    // byte. A drawn text with accented letters can therefore not happen to be valid UTF-8.
    QTest::newRow("Latin-1") << QStringLiteral(u"aAbB?éÉ×÷ÿ") << false;
    QTest::newRow("UTF-8") << QStringLiteral(u"aAbB?éÉ×÷ÿ€Āā") << true;
}

void TestSearch::matchesReferenceModel()
{
    QFETCH(QString, textLetters);
    QFETCH(bool, utf8);
    const QString patternLetters = textLetters + QStringLiteral(u"Ÿ€");
    // A fixed seed, so that a failing round comes back on the next run.
    QRandomGenerator rng(20240501);
    const auto pick = [&rng](const QString &letters, int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += letters.at(rng.bounded(int(letters.size())));
        return s;
    };

    int found = 0;
    int missed = 0;
    SearchState &st = search::state();
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 16, so empty texts are drawn as well. The caret may stand anywhere
        // from 0 to n, the end included.
        const QString text = pick(textLetters, rng.bounded(17));
        const int n = int(text.size());
        place(area(), utf8 ? text.toUtf8() : text.toLatin1(), rng.bounded(n + 1), 0);
        area()->setSelLength(rng.bounded(n - area()->selStart() + 1));

        SearchState model;
        // Half the patterns are cut from the text, their letter case then flipped at random.
        if (n > 0 && rng.bounded(2)) {
            const int from = rng.bounded(n);
            // One to three characters, cut short where the text ends, so the pattern is not empty
            // and did occur in the text before the letters were flipped.
            model.findText = text.mid(from, 1 + rng.bounded(qMin(3, n - from)));
            for (QChar &ch : model.findText) {
                if (rng.bounded(4) == 0)
                    ch = ch.isUpper() ? ch.toLower() : ch.toUpper();
            }
        } else {
            model.findText = pick(patternLetters, 1 + rng.bounded(3));
        }
        // Draws 0, 1 or 2, here and for the direction. The 2 tests that a non-zero matchCase
        // matches case and that a direction other than 1 means up.
        model.matchCase = qint16(rng.bounded(3));
        model.searchDirection = qint16(rng.bounded(3));
        // Half the time the caret is on the last match, which a plain random value would seldom
        // hit. Otherwise the value runs from -1 to n + 1, just past both ends of the text.
        model.lastMatchStart = rng.bounded(2) ? area()->selStart() : rng.bounded(-1, n + 2);
        model.freshSearch = rng.bounded(2) ? -1 : 0;
        st = model;

        // Further steps start from the state the earlier ones left, which a single search from
        // drawn values would not test.
        for (int step = 0; step < 3; ++step) {
            const qsizetype messagesBefore = editor->platform.messages.size();
            // Worked out before SearchNext() runs, since it reads the selection that the call may
            // change. The description for the failure message is built early for the same reason.
            const Outcome expected = referenceStep(text, area()->selStart(), area()->selLength(), model);
            const QString before = QStringLiteral("text \"%1\" find \"%2\" matchCase %3 direction %4 "
                                                  "sel %5+%6 last %7 fresh %8")
                                       .arg(text, model.findText)
                                       .arg(model.matchCase)
                                       .arg(model.searchDirection)
                                       .arg(area()->selStart())
                                       .arg(area()->selLength())
                                       .arg(model.lastMatchStart)
                                       .arg(model.freshSearch);
            search::SearchNext();
            // The model moves on from the expected result, not from the real state, so an error in
            // the state cannot slip into the next expectation.
            model.lastMatchStart = expected.selStart;
            model.freshSearch = 0;

            const Outcome actual{area()->selStart(), area()->selLength(),
                                 editor->platform.messages.size() > messagesBefore};
            // The state is compared too. A wrong lastMatchStart would otherwise show only in a
            // later step, or not at all after the third.
            if (actual != expected || st.lastMatchStart != model.lastMatchStart || st.freshSearch != 0) {
                QFAIL(qPrintable(QStringLiteral("%1: expected %2+%3%4, got %5+%6%7")
                                     .arg(before)
                                     .arg(expected.selStart)
                                     .arg(expected.selLength)
                                     .arg(expected.message ? " and the message" : "")
                                     .arg(actual.selStart)
                                     .arg(actual.selLength)
                                     .arg(actual.message ? " and the message" : "")));
            }
            (expected.message ? missed : found) += 1;
        }
    }
    // The draw must exercise both outcomes often enough to mean something.
    QVERIFY2(found > 500 && missed > 500, qPrintable(QStringLiteral("%1 found, %2 missed").arg(found).arg(missed)));
}

void TestSearch::readStretchesMatchWholeText_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("stretch");
    QTest::newRow("Latin-1, one byte a stretch") << QStringLiteral(u"aAbéÉ") << false << 1;
    QTest::newRow("Latin-1, stretches of 5") << QStringLiteral(u"aAbéÉ") << false << 5;
    // Characters here take up to four bytes, so stretches of three are certain to cut through some
    // of them, and the search has to join the pieces.
    QTest::newRow("UTF-8, stretches inside characters") << QStringLiteral(u"aAé€Ā😀") << true << 3;
    QTest::newRow("UTF-8, stretches of 16") << QStringLiteral(u"aAé€Ā😀") << true << 16;
}

void TestSearch::readStretchesMatchWholeText()
{
    QFETCH(QString, letters);
    QFETCH(bool, utf8);
    QFETCH(int, stretch);
    const TextEncoding encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1;
    // Drawn as code points, because picking single QString units would split the emoji into
    // halves.
    const QList<uint> points = letters.toUcs4();
    QRandomGenerator rng(20261220);
    const auto pick = [&](int count) {
        QList<uint> chosen;
        for (int i = 0; i < count; ++i)
            chosen.append(points.at(rng.bounded(int(points.size()))));
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(chosen.constData()), chosen.size());
    };
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        const QString text = pick(40);
        const QByteArray bytes = utf8 ? text.toUtf8() : text.toLatin1();
        const std::string_view whole(bytes.constData(), size_t(bytes.size()));
        // Odd rounds cut the pattern from the text, so that longer patterns are found too. The cut
        // counts UTF-16 units and may halve an emoji; the two searches must still agree on the
        // result. It stays in range: at most 29 + 6 of at least 40 units.
        const QString pattern = round % 2 ? text.mid(rng.bounded(30), 1 + rng.bounded(6)) : pick(1 + rng.bounded(2));
        const bool matchCase = round % 3 == 0;
        // Each stretch is read into a buffer of its own: nothing past it can be seen.
        std::string held;
        const search::TextReader reader{bytes.size(), [&](qsizetype from, qsizetype to) {
                                            // A call overwrites what the one before it returned,
                                            // so a search that held on to an earlier view would
                                            // compare the wrong bytes.
                                            held.assign(bytes.constData() + from, size_t(to - from));
                                            return std::string_view(held);
                                        }};
        // Positions are byte offsets, taken from one before the text to its very end. In UTF-8
        // some fall inside a character.
        for (qsizetype at = -1; at <= bytes.size(); ++at) {
            // The search over the whole text is the yardstick; the one in stretches must return
            // the same position, or the same miss.
            const qsizetype down = search::FindDown(whole, pattern, at, matchCase, encoding);
            QCOMPARE(search::FindDown(reader, pattern, at, matchCase, encoding, stretch), down);
            QCOMPARE(search::FindUp(reader, pattern, at, matchCase, encoding, stretch),
                     search::FindUp(whole, pattern, at, matchCase, encoding));
            found += down >= 0;
        }
    }
    // Guards against a run of misses, in which the two searches would agree without proving much.
    // There are at least 42 positions in each of the 200 rounds.
    QVERIFY(found > 1000);
}

void TestSearch::findAcrossDisplayBreak_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<int>("matchCase");
    QTest::addColumn<int>("direction");
    // The length of the match in characters, which differs from the word's byte count in the UTF-8
    // rows: "ab€cd" has seven bytes but five characters.
    QTest::addColumn<int>("characters");
    QTest::newRow("down") << QByteArray("needle") << QStringLiteral("needle") << 1 << 1 << 6;
    QTest::newRow("up, ignoring case") << QByteArray("needle") << QStringLiteral("NEEDLE") << 0 << 0 << 6;
    // The break moves back to the euro sign's first byte.
    QTest::newRow("UTF-8, down") << QByteArray("ab\xE2\x82\xAC" "cd") << QStringLiteral(u"ab€cd") << 1 << 1 << 5;
    // Six bytes, four characters. The third byte ends the t, so the break falls between two
    // characters and need not move.
    QTest::newRow("UTF-8, up, ignoring case") << QByteArray("\xC3\xA9t\xC3\xA9s") << QStringLiteral(u"ÉTÉS") << 0 << 0 << 4;
}

void TestSearch::findAcrossDisplayBreak()
{
    QFETCH(QByteArray, word);
    QFETCH(QString, findText);
    QFETCH(int, matchCase);
    QFETCH(int, direction);
    QFETCH(int, characters);
    // The fourth break stands four runs into the line; the word starts three bytes before it.
    constexpr int wordAt = 4 * DisplayBreaks::kRun - 3;
    // The filler letter x occurs in none of the words, so the word is the only possible match.
    QByteArray text = QByteArray(wordAt, 'x') + word;
    // Fills the line to 100 bytes beyond the longest one, so that it has to be broken for display.
    text += QByteArray(textlayout::kLongestLine + 100 - text.size(), 'x');
    area()->setLongLinedText(text);
    QVERIFY(area()->hasDisplayBreaks());
    // Makes sure the case is the intended one: the word is not in one piece in the view, so a
    // search of the view's bytes alone would miss it.
    QVERIFY(!area()->view().substr(wordAt, size_t(word.size())).starts_with(std::string_view(word.constData())));
    // Down starts at the top and up at the very end, so either way the search has to cross other
    // breaks before it reaches the word.
    area()->setSelStart(direction == 1 ? 0 : area()->length());

    SearchState &st = search::state();
    st.findText = findText;
    st.matchCase = qint16(matchCase);
    st.searchDirection = qint16(direction);
    st.freshSearch = -1;
    search::SearchNext();

    QVERIFY(editor->platform.messages.isEmpty());
    // Before the word stand only one-byte letters, so its byte offset is also its character
    // offset. The breaks ahead of it must not be counted.
    QCOMPARE(area()->selStart(), wordAt);
    QCOMPARE(area()->selLength(), characters);
    // The selected text comes back without the break that the view has inside it.
    QCOMPARE(area()->selText(), word);
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
