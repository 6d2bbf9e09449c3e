// SPDX-License-Identifier: GPL-3.0-or-later
// What the recovery journal costs: a key in a 50 MB document with and without it, the journal
// bytes of a thousand one-character edits, and recovering a 50 MB document with 10,000 logged
// edits against loading the same file. Not a Google Benchmark: each figure is one event as a user
// meets it. Prints one JSON object per line.
//
//   bench_recovery DIR    with scratch files and the journal folder in DIR
#include "editorfixture.h"
#include "prose.h"

#include "files/textfile.h"
#include "recovery/recovery.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kBig = 50 * 1000 * 1000;
constexpr int kKeys = 200;
constexpr int kBlock = 20; // keys in one document before the other takes its turn
constexpr int kEdits = 1000;
constexpr int kLoggedEdits = 10000;
constexpr int kRounds = 5;
constexpr int kFlushMs = 30000;

void report(const QJsonObject &row)
{
    std::printf("%s\n", QJsonDocument(row).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// From the key event to the end of the first paint it causes.
double keyToPaint(TextArea *area)
{
    QElapsedTimer timer;
    double painted = -1;
    const QMetaObject::Connection connection = QObject::connect(area, &QsciScintillaBase::SCN_PAINTED, area, [&] {
        if (painted < 0)
            painted = msSince(timer);
    });
    timer.start();
    QTest::keyClick(area, Qt::Key_X);
    settle();
    const double settled = msSince(timer);
    QObject::disconnect(connection);
    return painted >= 0 ? painted : settled;
}

frmNotePad *load(EditorFixture &editor, const QString &path)
{
    files::LoadDocument(path);
    settle();
    const QList<frmNotePad *> windows = editor.frame()->documentWindows();
    return windows.isEmpty() ? nullptr : windows.last();
}

void closeAll(EditorFixture &editor)
{
    for (frmNotePad *window : editor.frame()->documentWindows())
        window->closeApproved();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void keyRow(const char *journal, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    report({{"section", "recovery"}, {"what", "key"}, {"journal", journal}, {"median_ms", times[times.size() / 2]},
            {"max_ms", times.back()}, {"keys", int(times.size())}});
}

// Two windows of the same file, one followed by the journal and one not, take turns in blocks so
// that the machine's drift falls on both alike.
void keys(EditorFixture &editor, const QString &path)
{
    frmNotePad *unwatched = load(editor, path);
    recovery::ResetForTest(); // forgets every window so far: this one is not journaled
    frmNotePad *watched = load(editor, path);
    std::vector<double> on;
    std::vector<double> off;
    for (int done = 0; done < kKeys; done += kBlock) {
        for (frmNotePad *window : {unwatched, watched}) {
            editor.frame()->activateDocument(window);
            settle();
            for (int i = 0; i < kBlock; ++i)
                (window == watched ? on : off).push_back(keyToPaint(window->Text1));
        }
    }
    keyRow("off", off);
    keyRow("on", on);
    closeAll(editor);
    recovery::FlushJournals(kFlushMs);
}

void editBytes(EditorFixture &editor, const QString &path)
{
    frmNotePad *window = load(editor, path);
    QTest::keyClick(window->Text1, Qt::Key_X);
    recovery::FlushJournals(kFlushMs);
    const QString journal = recovery::journalPath(window);
    const qint64 snapshot = QFileInfo(journal).size();
    for (int i = 1; i < kEdits; ++i) {
        // Typing, with a backspace now and then, as a person edits.
        QTest::keyClick(window->Text1, i % 10 == 0 ? Qt::Key_Backspace : Qt::Key_X);
        settle();
    }
    recovery::FlushJournals(kFlushMs);
    report({{"section", "recovery"}, {"what", "journal bytes"}, {"edits", kEdits}, {"snapshot_bytes", snapshot},
            {"after_snapshot_bytes", QFileInfo(journal).size() - snapshot}});
    closeAll(editor);
    recovery::FlushJournals(kFlushMs);
}

// A journal left by a copy that died after 10,000 edits here and there in a 50 MB file; then the
// same file loaded and the journal recovered in turn.
void recover(EditorFixture &editor, const QString &path, const QString &folder)
{
    frmNotePad *window = load(editor, path);
    TextArea *area = window->Text1;
    quint32 place = 12345;
    long at = 0;
    for (int i = 0; i < kLoggedEdits; ++i) {
        if (i % 100 == 0) {
            place = place * 1103515245u + 12345u;
            at = long(place % quint32(kBig - 1000));
        }
        if (i % 7 == 6) {
            area->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 1L);
        } else {
            area->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), "y");
            ++at;
        }
        if (i % 500 == 0)
            settle();
    }
    settle();
    const QByteArray expected = area->text();
    recovery::FlushJournals(kFlushMs);
    const QString journal = recovery::journalPath(window);
    const QByteArray bytes = [&journal] {
        QFile file(journal);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    recovery::ResetForTest(); // as a kill leaves it: the journal stays
    closeAll(editor);

    std::vector<double> loads;
    std::vector<double> recoveries;
    bool exact = true;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        files::LoadDocument(path);
        loads.push_back(msSince(timer));
        closeAll(editor);

        QFile restored(journal);
        if (!restored.open(QIODevice::WriteOnly) || restored.write(bytes) != bytes.size())
            return;
        restored.close();
        timer.start();
        const recovery::Recovery recovered = recovery::RecoverDocuments();
        recoveries.push_back(msSince(timer));
        exact = exact && recovered.documents == 1 && editor.frame()->documentWindows().value(0)->Text1->text() == expected;
        closeAll(editor);
        recovery::FlushJournals(kFlushMs);
    }
    std::sort(loads.begin(), loads.end());
    std::sort(recoveries.begin(), recoveries.end());
    report({{"section", "recovery"}, {"what", "recover"}, {"edits", kLoggedEdits}, {"journal_bytes", bytes.size()},
            {"load_median_ms", loads[loads.size() / 2]}, {"recover_median_ms", recoveries[recoveries.size() / 2]},
            {"exact", exact}, {"rounds", kRounds}, {"folder", folder}});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_recovery DIR\n");
        return 2;
    }
    const QDir dir(QFileInfo(args[0]).absoluteFilePath()); // start-up changes the current folder
    const QString path = dir.filePath(QStringLiteral("recovery-big.txt"));
    {
        QFile file(path);
        const QByteArray text = proseLines(kBig, 10, 110);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    EditorFixture editor;
    closeAll(editor);
    // On the disk the user's journals would be on, not in a memory-backed /tmp.
    const QString folder = dir.filePath(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder));
    recovery::ResetForTest();
    keys(editor, path);
    editBytes(editor, path);
    recover(editor, path, folder);
    return 0;
}
