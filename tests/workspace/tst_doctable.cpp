// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorfixture.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QtTest>

#include <optional>

using namespace workspace;

// Checks the numbering of document windows by driving the editor through its free functions and
// then reading back the window and the state record of a slot. New windows take the lowest closed
// slot before the table grows, and closing leaves the table's size alone. A record outlives its
// window, so its flags can be read after a close until the slot is taken again. Flags are 0 for no
// and -1 for yes, and a returned slot of 0 means that no slot was given. The expected numbers
// count on a table that holds just the start-up window when a test begins.
class TestDocTable : public QObject
{
    Q_OBJECT

private slots:
    // The fixture is built anew for each test function and data row, because a table left grown by
    // one of them would shift the slot numbers the next one expects.
    void init() { editor.emplace(); }
    void cleanup() { editor.reset(); }

    void startUpHoldsSlotOne();
    void slotsReused_data();
    void slotsReused();
    void newDocumentStartsUnmodifiedInReusedSlot();
    void lastCloseKeepsTableSize();
    void windowReachesItsOwnRecord();
    void fullTableRefusesAndSays();

private:
    std::optional<EditorFixture> editor;
};

void TestDocTable::startUpHoldsSlotOne()
{
    QCOMPARE(upperBound(), qint16(1));
    QVERIFY(docWindows(1));
    QCOMPARE(docWindows(1)->caption(), QStringLiteral("Untitled"));
    QCOMPARE(docWindows(1)->slotText(), QStringLiteral("1"));
    QCOMPARE(docStates(1).closed, qint16(0));
    QCOMPARE(docStates(1).modified, qint16(0));
    QCOMPARE(HasOpenDocuments(), qint16(-1));
}

// Rows: how many windows to open by New, which slots to close, then the slots that the next
// New commands take and the table's size afterwards.
void TestDocTable::slotsReused_data()
{
    QTest::addColumn<int>("opened");
    QTest::addColumn<QList<int>>("closedSlots");
    QTest::addColumn<QList<int>>("expectedSlots");
    QTest::addColumn<int>("expectedBound");

    QTest::newRow("first New takes 2") << 0 << QList<int>{} << QList<int>{2} << 2;
    // Two New commands after start-up give slots 1, 2 and 3. With 2 closed, the next New takes 2
    // and the one after finds no gap and appends 4, so the size ends at 4.
    QTest::newRow("Untitled:2 closed of 1-3 is reused") << 2 << QList<int>{2} << QList<int>{2, 4} << 4;
    QTest::newRow("2 and 4 closed of 1-4") << 3 << QList<int>{2, 4} << QList<int>{2, 4, 5} << 5;
    // The reused slot 1 is captioned "Untitled:1", unlike the start-up window's plain "Untitled".
    QTest::newRow("start-up window closed") << 0 << QList<int>{1} << QList<int>{1} << 1;
}

void TestDocTable::slotsReused()
{
    QFETCH(int, opened);
    QFETCH(QList<int>, closedSlots);
    QFETCH(QList<int>, expectedSlots);
    QFETCH(int, expectedBound);

    for (int i = 0; i < opened; ++i)
        NewDocument();
    for (int slot : closedSlots)
        QVERIFY(docWindows(slot)->close());
    // A second loop, so that the flags are read after the last close and a later close that
    // disturbed an earlier record would show.
    for (int slot : closedSlots)
        QCOMPARE(docStates(slot).closed, qint16(-1));

    for (int slot : expectedSlots) {
        NewDocument();
        frmNotePad *window = editor->active();
        QVERIFY(window);
        QCOMPARE(slotOf(window), qint16(slot));
        QCOMPARE(window->caption(), QStringLiteral("Untitled:%1").arg(slot));
        QCOMPARE(docWindows(slot), window);
    }
    QCOMPARE(int(upperBound()), expectedBound);
}

void TestDocTable::newDocumentStartsUnmodifiedInReusedSlot()
{
    NewDocument();
    docWindows(2)->Text1->setText("typed");
    QCOMPARE(docStates(2).modified, qint16(-1));
    docWindows(2)->closeApproved(); // answered No
    // Closing leaves the modified flag set, so it is taking the slot again that has to clear it.
    QCOMPARE(docStates(2).modified, qint16(-1));

    NewDocument();
    QCOMPARE(slotOf(editor->active()), qint16(2));
    QCOMPARE(docStates(2).modified, qint16(0));
    QVERIFY(editor->active()->Text1->text().isEmpty());
}

void TestDocTable::lastCloseKeepsTableSize()
{
    NewDocument();
    NewDocument();
    for (int slot = 1; slot <= 3; ++slot)
        QVERIFY(docWindows(slot)->close());
    QCOMPARE(HasOpenDocuments(), qint16(0));
    QCOMPARE(upperBound(), qint16(3));
    // Qt delays deleteLater() until its event is delivered. Delivering those events here lets the
    // table's window entries become null before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int slot = 1; slot <= 3; ++slot)
        QVERIFY(!docWindows(slot)); // a closed slot's window is gone

    // Taking a slot directly creates no window, but it already marks the record open and reuses
    // slot 1 instead of growing the table to 4.
    QCOMPARE(AcquireDocSlot(), qint16(1));
    QCOMPARE(docStates(1).closed, qint16(0));
    QCOMPARE(upperBound(), qint16(3));
}

// The change rule and the close rule reach the window's own record through its slot number
// text, also past one digit.
void TestDocTable::windowReachesItsOwnRecord()
{
    // Ten windows on top of the start-up one reach slot 11, the first number whose text shares its
    // leading digit with another slot.
    for (int i = 0; i < 10; ++i)
        NewDocument();
    QCOMPARE(upperBound(), qint16(11));
    frmNotePad *eleventh = docWindows(11);
    QCOMPARE(eleventh->slotText(), QStringLiteral("11"));
    QCOMPARE(slotOf(eleventh), qint16(11));
    QCOMPARE(slotOf(nullptr), qint16(0));

    eleventh->Text1->setText("typed");
    QVERIFY(docWindows(10)->close());
    // The whole table is scanned to catch a write to the wrong record. If "11" were read by its
    // first digit, typing would mark record 1 as modified.
    for (int slot = 1; slot <= 11; ++slot) {
        QCOMPARE(docStates(slot).modified, qint16(slot == 11 ? -1 : 0));
        QCOMPARE(docStates(slot).closed, qint16(slot == 10 ? -1 : 0));
    }
    QVERIFY(isOpen(eleventh));
}

void TestDocTable::fullTableRefusesAndSays()
{
    // Slots can be taken without windows; only the 32768th must be refused.
    while (upperBound() < 32767)
        QVERIFY(AcquireDocSlot() > 0);
    QCOMPARE(editor->platform.messages.size(), 0);

    // 32767 is the largest qint16, so one more slot could not be numbered. The refusal returns 0,
    // leaves the size as it was and shows one message.
    QCOMPARE(AcquireDocSlot(), qint16(0));
    QCOMPARE(upperBound(), qint16(32767));
    QCOMPARE(editor->platform.messages.size(), 1);
    QCOMPARE(editor->platform.messages.constFirst().style, 48);

    // New must stop when it gets no slot: the window count stays the same, while the message count
    // rises to 2.
    const int windows = int(editor->frame()->documentWindows().size());
    NewDocument();
    QCOMPARE(int(editor->frame()->documentWindows().size()), windows);
    QCOMPARE(editor->platform.messages.size(), 2);

    // Freeing slots makes room again, the lowest first, whichever was freed first.
    docStates(32767).closed = -1;
    docStates(40).closed = -1;
    // Slot 32767 was freed before 40, yet 40 comes first. Slot 7, freed afterwards, still goes
    // ahead of 32767, and then the table is full again.
    QCOMPARE(AcquireDocSlot(), qint16(40));
    docStates(7).closed = -1;
    QCOMPARE(AcquireDocSlot(), qint16(7));
    QCOMPARE(AcquireDocSlot(), qint16(32767));
    QCOMPARE(AcquireDocSlot(), qint16(0));
    QCOMPARE(upperBound(), qint16(32767));
}

QTEST_MAIN(TestDocTable)
#include "tst_doctable.moc"
