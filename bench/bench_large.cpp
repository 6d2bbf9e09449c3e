// SPDX-License-Identifier: GPL-3.0-or-later
// Large and long-line documents: what a loaded file adds to the resident memory, how long a far
// move, a key and a paste take in a 50 MB document whose wrap is still running, and what becomes
// of single-line files. Not a Google Benchmark: each figure is one event as a user meets it, and
// the memory runs need a fresh process each. Prints one JSON object per line.
//
//   bench_large make DIR        writes the files the memory runs load: two of 50 MB, one of 65000 bytes,
//                               single lines of 10 MB of a, 10 MB of NUL and 100 MB of a
//   bench_large rss FILE...     resident growth from loading the files (or "new" for an empty window)
//   bench_large timings DIR     everything else, with scratch files in DIR
//   bench_large timings DIR paste   only the 50 MB load, the paste of the same text and a 200 MB paste
//   bench_large timings DIR floor   only the bare widget's cost for one long line
//   bench_large timings DIR lines   only the single-line files
//   bench_large firstkey FILE [end]  the first keys typed after a load (after Ctrl+End), and the
//                               resident growth after 100 of them; a fresh process for each
//   bench_large idle FILE       how long after a load the process stops using the CPU
//   bench_large scrollbar DIR   the scroll bar's place after far moves, against the text wrapped whole
#include "editorfixture.h"
#include "prose.h"

#include "aids/aids.h"
#include "files/textfile.h"
#include "search/search.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "text/textlayout.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr qint64 kBig = 50 * 1000 * 1000;
constexpr qint64 kLine = 10 * 1000 * 1000;
constexpr qint64 kHundred = 100 * 1000 * 1000;
constexpr qint64 kHuge = qint64(1) << 30;
constexpr int kPresses = 50;
const char kNeedle[] = "zebra crossing";

// Three bytes before a display break, about 100 KB before the end of a single line.
qint64 acrossBreakNearEnd(qint64 size)
{
    return (size - 100000) / DisplayBreaks::kRun * DisplayBreaks::kRun - 3;
}

void report(const QJsonObject &row)
{
    std::printf("%s\n", QJsonDocument(row).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// Short lines, about 67 bytes on average with CR LF, as in a log or a data file.
QByteArray shortLines(qint64 size)
{
    return proseLines(size, 10, 110);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the event loop does for one user action: the events it posts, the paint among them, and
// the timers due right after (the widget's idle wrap, our caret settling).
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

TextArea *area()
{
    return workspace::ActiveDocument()->Text1;
}

struct Press
{
    double firstPaint; // the end of the widget's first paint after the key
    double settled;    // the end of the loop turn: a background wrap step and its repaint included
};

// From a key event to the end of the paint it causes, by the widget's own end-of-paint notice,
// and to the end of that turn of the event loop.
Press pressAndPaint(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QElapsedTimer timer;
    double painted = -1;
    const QMetaObject::Connection connection = QObject::connect(area(), &QsciScintillaBase::SCN_PAINTED, area(), [&] {
        if (painted < 0)
            painted = msSince(timer);
    });
    timer.start();
    QTest::keyClick(area(), key, modifiers);
    settle();
    const double settled = msSince(timer);
    QObject::disconnect(connection);
    return {painted >= 0 ? painted : settled, settled};
}

void keyRow(const char *key, const char *state, std::vector<Press> presses)
{
    std::vector<double> painted;
    std::vector<double> settled;
    for (const Press &press : presses) {
        painted.push_back(press.firstPaint);
        settled.push_back(press.settled);
    }
    std::sort(painted.begin(), painted.end());
    std::sort(settled.begin(), settled.end());
    report({{"section", "keys"}, {"key", key}, {"state", state}, {"median_ms", painted[painted.size() / 2]},
            {"max_ms", painted.back()}, {"turn_median_ms", settled[settled.size() / 2]}, {"turn_max_ms", settled.back()},
            {"presses", int(presses.size())}});
}

struct Key
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

constexpr Key kKeys[] = {
    {"type x", Qt::Key_X, Qt::NoModifier},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
};

void pressEach(const char *state, int presses)
{
    for (const Key &key : kKeys) {
        std::vector<Press> times;
        for (int i = 0; i < presses; ++i) {
            // The document moves are timed from the other end each time.
            if (key.key == Qt::Key_End)
                pressAndPaint(Qt::Key_Home, Qt::ControlModifier);
            else if (key.key == Qt::Key_Home)
                pressAndPaint(Qt::Key_End, Qt::ControlModifier);
            times.push_back(pressAndPaint(key.key, key.modifiers));
        }
        keyRow(key.name, state, times);
    }
    pressAndPaint(Qt::Key_Home, Qt::ControlModifier);
}

void closeAll(EditorFixture &editor)
{
    for (frmNotePad *window : editor.frame()->documentWindows())
        window->closeApproved();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

double timedLoad(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    files::LoadDocument(path);
    return msSince(timer);
}

// Restarts the peak count of resident memory from what is resident now.
void restartPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The most that was resident since restartPeak, or -1.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

struct Pasted
{
    double ms = 0;
    double peakGrowth = 0; // resident memory at the peak, beyond what the clipboard's text held
    bool waited = false;   // the wait cursor shown
};

// A paste of bytes at the end of a new empty document, from the command to the repaint after it.
Pasted timedPaste(EditorFixture &editor, const QByteArray &bytes)
{
    workspace::NewDocument();
    settle();
    editor.platform.clipboard = latin1Text(bytes);
    editor.platform.waitCalls = 0;
    restartPeak();
    const qint64 before = residentBytes();
    QElapsedTimer timer;
    timer.start();
    aids::PasteClipboard();
    settle();
    const double ms = msSince(timer);
    return {ms, double(peakResident() - before), editor.platform.waitCalls > 0};
}

QByteArray largeText()
{
    QByteArray text = shortLines(kBig);
    text.replace(kBig - 100000, int(sizeof kNeedle) - 1, kNeedle);
    return text;
}

// The 50 MB file loaded from the page cache, the document left open; its time, or -1.
double loadLarge(EditorFixture &editor, const QString &dir, const QByteArray &text)
{
    const QString path = QDir(dir).filePath(QStringLiteral("large.txt"));
    if (!writeFile(path, text))
        return -1;
    timedLoad(path); // the page cache
    closeAll(editor);

    const double load = timedLoad(path);
    settle();
    report({{"section", "large"}, {"what", "LoadDocument 50 MB"}, {"ms", load}});
    return load;
}

void pasteLarge(EditorFixture &editor, const QByteArray &text, double load)
{
    const Pasted paste = timedPaste(editor, text);
    report({{"section", "large"}, {"what", "paste 50 MB of short lines"}, {"ms", paste.ms}, {"x_load", paste.ms / load},
          {"whole", area()->length() == int(kBig)}, {"peak_growth_bytes", paste.peakGrowth}, {"waited", paste.waited}});
    closeAll(editor);
}

// Four times as much: the window is blocked for as long as it takes, under the wait cursor.
void pasteHuge(EditorFixture &editor)
{
    const QByteArray text = shortLines(4 * kBig);
    const Pasted paste = timedPaste(editor, text);
    report({{"section", "large"}, {"what", "paste 200 MB of short lines"}, {"ms", paste.ms},
          {"whole", area()->length() == int(text.size())}, {"peak_growth_bytes", paste.peakGrowth},
          {"size", double(text.size())}, {"waited", paste.waited}});
    closeAll(editor);
}

void largeDocument(EditorFixture &editor, const QString &dir)
{
    const QByteArray text = largeText();
    const double load = loadLarge(editor, dir, text);
    if (load < 0)
        return;

    search::SearchState &st = search::state();
    st.findText = QString::fromLatin1(kNeedle);
    st.searchDirection = 1;
    st.freshSearch = -1;
    QElapsedTimer timer;
    timer.start();
    search::SearchNext();
    const double find = msSince(timer);
    settle();
    report({{"section", "large"}, {"what", "SearchNext to a match near the end"}, {"ms", find},
          {"with_repaint_ms", msSince(timer)}, {"found", area()->selStart() == int(kBig - 100000)}});

    pressAndPaint(Qt::Key_Home, Qt::ControlModifier);
    timer.restart();
    QTest::keyClick(area(), Qt::Key_End, Qt::ControlModifier);
    const double end = msSince(timer);
    settle();
    report({{"section", "large"}, {"what", "Ctrl+End"}, {"ms", end}, {"with_repaint_ms", msSince(timer)},
          {"at_end", area()->selStart() == area()->length()}});
    pressAndPaint(Qt::Key_Home, Qt::ControlModifier);

    pressEach("wrap running, caret near the start", kPresses);
    // Typing and moving where the caret ends after Ctrl+End, far beyond the background wrap.
    pressAndPaint(Qt::Key_End, Qt::ControlModifier);
    const Key atEnd[] = {kKeys[0], kKeys[1], kKeys[2],
                         {"Up", Qt::Key_Up, Qt::NoModifier},
                         {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
                         {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
                         {"Left", Qt::Key_Left, Qt::NoModifier},
                         {"Home", Qt::Key_Home, Qt::NoModifier},
                         {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
                         {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier}};
    for (const Key &key : atEnd) {
        std::vector<Press> times;
        for (int i = 0; i < 10; ++i)
            times.push_back(pressAndPaint(key.key, key.modifiers));
        keyRow(key.name, "wrap running, caret at the end", times);
    }
    closeAll(editor);
    pasteLarge(editor, text, load);
    pasteHuge(editor);
}

// A single-line file, with a word across a display break near its end unless it is all NUL.
QByteArray singleLine(qint64 size, char fill)
{
    QByteArray bytes(size, fill);
    if (fill != '\0')
        bytes.replace(qsizetype(acrossBreakNearEnd(size)), int(sizeof kNeedle) - 1, kNeedle);
    return bytes;
}

// Opens a long-lined file shown read-only: to the return of LoadDocument, the end of the first
// paint and the first answered ping (a zero timer posted when the load returns), then the longest
// the event loop is held over the next seconds (a 5 ms timer's largest gap), Ctrl+End and a Find
// across a display break.
void longLinedOpen(EditorFixture &editor, const QString &path, const QString &label, bool findable)
{
    editor.platform.messages.clear();
    QElapsedTimer timer;
    double painted = -1;
    double ping = -1;
    QMetaObject::Connection paint;
    timer.start();
    files::LoadDocument(path);
    const double load = msSince(timer);
    const bool shown = workspace::ActiveDocument() && area()->hasDisplayBreaks();
    if (!shown) {
        report({{"section", "longline"}, {"what", label}, {"shown", false}, {"ms", load}});
        return;
    }
    paint = QObject::connect(area(), &QsciScintillaBase::SCN_PAINTED, area(), [&] {
        if (painted < 0)
            painted = msSince(timer);
    });
    QTimer::singleShot(0, area(), [&] { ping = msSince(timer); });
    while ((painted < 0 || ping < 0) && msSince(timer) < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(paint);

    double held = 0;
    QElapsedTimer gap;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        held = std::max(held, msSince(gap));
        gap.restart();
    });
    tick.start(5);
    gap.start();
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    tick.stop();

    QJsonObject row{{"section", "longline"}, {"what", label}, {"shown", true}, {"ms", load},
                    {"first_paint_ms", painted}, {"first_ping_ms", ping}, {"max_held_ms", held},
                    {"read_only", area()->isReadOnly()}, {"message", editor.platform.messages.size() == 1}};
    row.insert("ctrl_end_ms", pressAndPaint(Qt::Key_End, Qt::ControlModifier).firstPaint);
    pressAndPaint(Qt::Key_Home, Qt::ControlModifier);
    if (findable) {
        search::SearchState &st = search::state();
        st.findText = QString::fromLatin1(kNeedle);
        st.searchDirection = 1;
        st.freshSearch = -1;
        timer.restart();
        search::SearchNext();
        row.insert("find_ms", msSince(timer));
        settle();
        row.insert("find_with_repaint_ms", msSince(timer));
        row.insert("found", area()->selStart() == int(acrossBreakNearEnd(QFileInfo(path).size())));
    }
    report(row);
    closeAll(editor);
}

void singleLines(EditorFixture &editor, const QString &dir)
{
    struct Line
    {
        const char *label;
        qint64 size;
        char fill;
    };
    for (const Line &line : {Line{"10 MB of a", kLine, 'a'}, Line{"10 MB of NUL", kLine, '\0'}, Line{"100 MB of a", kHundred, 'a'}}) {
        const QString label = QString::fromLatin1(line.label);
        const QString path = QDir(dir).filePath(QStringLiteral("line.txt"));
        if (!writeFile(path, singleLine(line.size, line.fill)))
            return;
        longLinedOpen(editor, path, label, line.fill != '\0');

        if (line.size > kLine)
            continue;
        editor.platform.messages.clear();
        const double paste = timedPaste(editor, QByteArray(kLine, line.fill)).ms;
        report({{"section", "line"}, {"what", "paste " + label}, {"ms", paste},
              {"pasted", area()->length() == int(kLine)}, {"refused", !editor.platform.messages.isEmpty()}});
        closeAll(editor);
    }

    // A sparse file: no disk is spent, the read comes from zero pages.
    const QString path = QDir(dir).filePath(QStringLiteral("huge.txt"));
    QFile huge(path);
    if (!huge.open(QIODevice::WriteOnly) || !huge.resize(kHuge))
        return;
    huge.close();
    editor.platform.messages.clear();
    restartPeak();
    const qint64 before = residentBytes();
    QElapsedTimer timer;
    timer.start();
    files::LoadDocument(path);
    const double ms = msSince(timer);
    const qint64 peak = std::max(before, peakResident());
    // Shown read-only now, with its message.
    report({{"section", "line"}, {"what", "1 GiB of NUL"}, {"ms", ms}, {"shown", workspace::ActiveDocument() != nullptr},
          {"peak_growth_bytes", double(peak - before)}, {"size", double(kHuge)}});
    QFile::remove(path);
    closeAll(editor);
}

// Runs the event loop until the widget's next paint has ended; its time since `timer` started,
// or -1 after `limitMs` without one.
double untilPainted(QsciScintillaBase &widget, const QElapsedTimer &timer, double limitMs)
{
    double painted = -1;
    const QMetaObject::Connection connection = QObject::connect(&widget, &QsciScintillaBase::SCN_PAINTED, &widget, [&] {
        if (painted < 0)
            painted = msSince(timer);
    });
    while (painted < 0 && msSince(timer) < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(connection);
    return painted;
}

// The toolkit's own floor for one long line: a plain QsciScintilla in a window of its own, given
// the bytes at once, timed to the end of its first paint and then for one End key.
void toolkitFloor()
{
    constexpr qint64 kMiB = 1000 * 1000;
    constexpr double kLimitMs = 5 * 60 * 1000;
    struct Line
    {
        const char *label;
        qint64 size;
        char fill;
    };
    for (const bool wrap : {true, false}) {
        for (const Line &line : {Line{"1 MB of a", kMiB, 'a'}, Line{"10 MB of a", kLine, 'a'}, Line{"10 MB of NUL", kLine, '\0'}}) {
            QsciScintilla widget;
            if (wrap)
                widget.setWrapMode(QsciScintilla::WrapWord);
            widget.resize(378, 268);
            widget.show();
            if (!QTest::qWaitForWindowExposed(&widget))
                return;
            settle();
            const QByteArray bytes(line.size, line.fill);
            QElapsedTimer timer;
            timer.start();
            widget.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
            const double painted = untilPainted(widget, timer, kLimitMs);
            timer.restart();
            QTest::keyClick(&widget, Qt::Key_End);
            const double end = untilPainted(widget, timer, kLimitMs);
            report({{"section", "floor"}, {"what", line.label}, {"wrap", wrap}, {"bytes", double(line.size)},
                    {"first_paint_ms", painted}, {"end_key_ms", end},
                    {"at_end", widget.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) == line.size}});
        }
    }
}

// Qt's painting hands large fills to the global thread pool, which starts a worker whenever none
// is idle, each with a stack and a heap arena of its own: 0 to 4 of them start during the measured
// seconds, by timing alone, at about 30 KiB each. All of them are started before the count.
void startPoolThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int count = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    QSemaphore finished;
    // Each task holds its thread until all have started, so the pool must start one per task.
    for (int i = 0; i < count; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
            finished.release();
        });
    }
    started.acquire(count);
    release.release(count);
    finished.acquire(count);
}

int residentGrowth(const QStringList &paths)
{
    EditorFixture editor;
    // One document shown and closed first, so that what the process pays once (the glyphs drawn,
    // the code paged in) is not counted against the file.
    workspace::NewDocument();
    area()->setText(shortLines(4000));
    QTest::qWait(500);
    closeAll(editor);
    startPoolThreads();
    QTest::qWait(1000);
    const qint64 before = residentBytes();
    const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    qint64 bytes = 0;
    for (const QString &path : paths) {
        if (path == QLatin1String("new")) {
            workspace::NewDocument();
        } else {
            files::LoadDocument(path);
            bytes += QFileInfo(path).size();
        }
    }
    // As a user meets it: the window shown and painted, the background wrap under way.
    QTest::qWait(3000);
    report({{"section", "rss"}, {"files", paths.join(QLatin1Char(' '))}, {"bytes", double(bytes)},
          {"growth_bytes", double(residentBytes() - before)},
          {"heap_growth_bytes", double(mallinfo2().uordblks + mallinfo2().hblkhd) - double(heapBefore)}, {"messages", editor.platform.messages.isEmpty() ? QString() : editor.platform.messages.constLast().text}});
    return 0;
}

qint64 cpuNanoseconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000000000 + used.tv_nsec;
}

void showLoaded(EditorFixture &editor, const QString &path)
{
    closeAll(editor);
    startPoolThreads();
    files::LoadDocument(path);
    QElapsedTimer timer;
    timer.start();
    untilPainted(*area(), timer, 10000);
}

// The edits only a document's first change pays for show in its first key, not in the median;
// so each run is a fresh process, and the keys are timed one by one from the first.
int firstKeys(const QString &path, bool atEnd)
{
    EditorFixture editor;
    const qint64 before = residentBytes();
    const double size = double(QFileInfo(path).size());
    showLoaded(editor, path);
    if (atEnd)
        pressAndPaint(Qt::Key_End, Qt::ControlModifier);
    const qint64 loaded = residentBytes();
    std::vector<double> keys;
    constexpr int kTyped = 100;
    qint64 firstKeyGrowth = 0;
    for (int i = 0; i < kTyped; ++i) {
        keys.push_back(pressAndPaint(Qt::Key_X).firstPaint);
        if (i == 0)
            firstKeyGrowth = residentBytes() - loaded;
    }
    const qint64 typed = residentBytes();
    const bool whole = area()->length() == int(size) + kTyped;
    const double firstEnter = pressAndPaint(Qt::Key_Return).firstPaint;
    std::vector<double> sorted(keys.begin() + 1, keys.end());
    std::sort(sorted.begin(), sorted.end());
    report({{"section", "firstkey"}, {"state", atEnd ? "after Ctrl+End" : "just loaded"}, {"bytes", size},
            {"first_ms", keys[0]}, {"second_ms", keys[1]}, {"rest_median_ms", sorted[sorted.size() / 2]},
            {"rest_max_ms", sorted.back()}, {"first_enter_ms", firstEnter}, {"loaded_x", double(loaded - before) / size},
            {"typed_x", double(typed - before) / size}, {"first_key_growth_bytes", double(firstKeyGrowth)},
            {"typed", whole}});
    return 0;
}

// From the end of the load's first paint, the time until the process has used no CPU for a whole
// second (at most 10 ms of it: the caret still blinks), sampled every 20 ms; -1 when that does not
// come within a minute. The samples are taken by a timer of the event loop, which sleeps between
// them: QTest::qWait wakes every few milliseconds and alone used 10-15 ms of CPU a second.
int idleAfterLoad(const QString &path)
{
    EditorFixture editor;
    QElapsedTimer timer;
    timer.start();
    showLoaded(editor, path);
    const double shownMs = msSince(timer);
    struct Sample
    {
        double ms;
        qint64 cpu;
    };
    std::vector<Sample> samples{{msSince(timer), cpuNanoseconds()}};
    double idleFrom = -1;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        samples.push_back({msSince(timer), cpuNanoseconds()});
        // The earliest sample a second before this one, and whether the CPU stayed still since.
        for (const Sample &start : samples) {
            if (samples.back().ms - start.ms >= 1000 && samples.back().ms - start.ms < 1040) {
                if (samples.back().cpu - start.cpu <= 10000000)
                    idleFrom = start.ms - shownMs;
                break;
            }
        }
        if (idleFrom >= 0 || msSince(timer) >= shownMs + 60000)
            loop.quit();
    });
    tick.start();
    loop.exec();
    report({{"section", "idle"}, {"bytes", double(QFileInfo(path).size())}, {"shown_ms", shownMs},
            {"idle_after_ms", idleFrom}, {"cpu_ms", double(samples.back().cpu - samples.front().cpu) / 1e6}});
    return 0;
}

// Where the scroll bar stands while the lines past the background wrap count one row each: after
// Ctrl+End and after a Find near the end and one in the middle, its value over its maximum,
// against the same top line once the widget's own Ctrl+End has wrapped the whole text. Texts of
// 2 and 10 MB, in which the background wrap's share is larger than in 50 MB.
void scrollBarPositions(const QString &dir, qint64 size)
{
    const char kMiddle[] = "quagga crossing";
    QByteArray text = shortLines(size);
    text.replace(size - 100000, int(sizeof kNeedle) - 1, kNeedle);
    text.replace(size / 2, int(sizeof kMiddle) - 1, kMiddle);
    const QString path = QDir(dir).filePath(QStringLiteral("scroll.txt"));
    if (!writeFile(path, text))
        return;
    EditorFixture editor;
    showLoaded(editor, path);
    // As a user who waits: the background wrap has had its run and stopped.
    QTest::qWait(textlayout::kBackgroundWrapMs + 1000);
    struct Place
    {
        const char *what;
        double estimated;
        long topLine;
    };
    std::vector<Place> places;
    const auto measure = [&places](const char *what) {
        settle();
        const QScrollBar *bar = area()->verticalScrollBar();
        const long top = area()->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                               area()->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
        places.push_back({what, double(bar->value()) / bar->maximum(), top});
    };
    const auto find = [](const char *needle) {
        pressAndPaint(Qt::Key_Home, Qt::ControlModifier);
        search::SearchState &st = search::state();
        st.findText = QString::fromLatin1(needle);
        st.searchDirection = 1;
        st.freshSearch = -1;
        search::SearchNext();
    };
    pressAndPaint(Qt::Key_End, Qt::ControlModifier);
    measure("Ctrl+End");
    find(kNeedle);
    measure("Find near the end");
    find(kMiddle);
    measure("Find in the middle");

    // The widget's own command wraps every line up to the caret before it scrolls.
    area()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    settle();
    const double wrappedMax = area()->verticalScrollBar()->maximum();
    const long lines = area()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (const Place &place : places) {
        const double truth = double(area()->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, place.topLine)) / wrappedMax;
        report({{"section", "scrollbar"}, {"what", place.what}, {"bytes", double(size)}, {"estimated", place.estimated},
                {"true", truth}, {"off_pct", std::abs(place.estimated - truth) * 100}, {"lines", double(lines)}});
    }
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("rss"))
        return residentGrowth(args.mid(1));
    if ((args.size() == 2 || (args.size() == 3 && args[2] == QLatin1String("end"))) && args[0] == QLatin1String("firstkey"))
        return firstKeys(args[1], args.size() == 3);
    if (args.size() == 2 && args[0] == QLatin1String("idle"))
        return idleAfterLoad(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("scrollbar"))
    {
        for (const qint64 size : {2 * 1000 * 1000, 10 * 1000 * 1000})
            scrollBarPositions(args[1], size);
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("make")) {
        const QDir dir(args[1]);
        const QByteArray big = shortLines(kBig);
        return writeFile(dir.filePath(QStringLiteral("big1.txt")), big) && writeFile(dir.filePath(QStringLiteral("big2.txt")), big)
                       && writeFile(dir.filePath(QStringLiteral("small.txt")), shortLines(65000))
                       && writeFile(dir.filePath(QStringLiteral("line-a.txt")), singleLine(kLine, 'a'))
                       && writeFile(dir.filePath(QStringLiteral("line-nul.txt")), singleLine(kLine, '\0'))
                       && writeFile(dir.filePath(QStringLiteral("line-100mb.txt")), singleLine(kHundred, 'a'))
                   ? 0
                   : 1;
    }
    const QString only = args.value(2);
    if (args.size() < 2 || args.size() > 3 || args[0] != QLatin1String("timings")
        || (args.size() == 3 && only != QLatin1String("paste") && only != QLatin1String("floor")
            && only != QLatin1String("lines"))) {
        std::fprintf(stderr, "usage: bench_large make DIR | rss FILE... | timings DIR [paste | floor | lines]\n");
        return 2;
    }
    if (only == QLatin1String("floor")) {
        toolkitFloor();
        return 0;
    }
    const bool pasteOnly = only == QLatin1String("paste");
    EditorFixture editor;
    closeAll(editor);
    if (only == QLatin1String("lines")) {
        singleLines(editor, args[1]);
        return 0;
    }
    if (pasteOnly) {
        const QByteArray text = largeText();
        const double load = loadLarge(editor, args[1], text);
        closeAll(editor);
        if (load >= 0)
            pasteLarge(editor, text, load);
        pasteHuge(editor);
        return 0;
    }
    largeDocument(editor, args[1]);
    singleLines(editor, args[1]);
    toolkitFloor();
    return 0;
}
