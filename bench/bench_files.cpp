// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and writing files against the time the system's own tools take for the same bytes in
// the same run: cat for reading, cp followed by sync for writing. Files are page-cached first.
#include "editorfixture.h"
#include "prose.h"

#include "files/textfile.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times creating, loading and writing documents through the editor and, in the same process, the
// cat, cp and sync programs on the same files, then reports the editor's means as factors or
// differences against those references. main writes the source files, builds the editor and runs
// the benchmarks in registration order. They share one Run object: a reference benchmark stores
// its mean there under its name and size, and a later one looks it up. The clock covers only the
// operation itself, since clean-up runs between iterations after the elapsed time is taken.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kSmall = 65000;
constexpr qint64 kBig = 50 * 1000 * 1000;

struct Run
{
    std::optional<EditorFixture> editor;
    std::optional<QTemporaryDir> dir; // on the build's disk, so that sync has work to do
    // Keyed by benchmark name and size argument. The framework may call a benchmark several times
    // while it settles on an iteration count, and each call overwrites the entry, so the last one
    // stands.
    std::map<std::pair<std::string, qint64>, double> meanSeconds;

    QString source(qint64 size) const { return dir->filePath(QStringLiteral("source-%1.txt").arg(size)); }
    QString target(qint64 size) const { return dir->filePath(QStringLiteral("target-%1.txt").arg(size)); }
};

Run &run()
{
    // Built on first use and destroyed only at process exit, after main's QApplication is gone.
    // That is why main resets the editor and the directory itself.
    static Run instance;
    return instance;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Lines of 20 to 199 bytes.
QByteArray textOf(qint64 size)
{
    return proseLines(size, 20, 180);
}

// Runs a program to completion, its output thrown away; false when it could not run or failed.
bool spawn(std::initializer_list<QByteArray> args)
{
    std::vector<char *> argv;
    // The pointers refer into the caller's byte arrays, which live until this call returns. The
    // list must end in a null pointer, as posix_spawnp has no count to go by.
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: pid is only meaningful once the start succeeded, and the exit status only
    // once waitpid has returned this child and it ended normally.
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void closeAllButFirst()
{
    // The window in slot 1 stays open, so every iteration starts from the same single document.
    for (frmNotePad *window : run().editor->frame()->documentWindows()) {
        if (workspace::slotOf(window) != 1)
            window->closeApproved();
    }
    // processEvents alone may leave deleteLater requests pending, so they are delivered
    // explicitly. Otherwise closed windows could pile up over the iterations.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void record(benchmark::State &state, const std::string &name, double total)
{
    if (state.iterations() > 0)
        run().meanSeconds[{name, state.range(0)}] = total / double(state.iterations());
}

// This benchmark's mean against an earlier one's, as a factor.
void compare(benchmark::State &state, double total, const std::string &counter, const std::string &reference,
             qint64 referenceSize)
{
    // A reference that was not run, for instance because a filter left it out, just leaves the
    // counter off. Example: 0.4 s over 8 iterations is a mean of 0.05 s; against a reference of
    // 0.025 s the factor is 2.
    const auto found = run().meanSeconds.find({reference, referenceSize});
    if (found != run().meanSeconds.end() && found->second > 0 && state.iterations() > 0)
        state.counters[counter] = total / double(state.iterations()) / found->second;
}

// An event posted to the loop: how long until it is handled.
double eventLatency()
{
    QEventLoop loop;
    const Clock::time_point posted = Clock::now();
    Clock::time_point handled;
    // The queued connection forces a trip through the event queue even within one thread; a direct
    // call would measure nothing. Events of equal priority already waiting go first, so their cost
    // shows in the result. The captured locals stay valid because exec returns only after the quit
    // in this call.
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            handled = Clock::now();
            loop.quit();
        },
        Qt::QueuedConnection);
    loop.exec();
    return seconds(handled - posted);
}

void BM_NewDocument(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        workspace::NewDocument();
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        closeAllButFirst();
    }
    record(state, "new", total);
}

// Times the system's tools on the same file, one run of them per iteration, as a reference.
void timeTools(benchmark::State &state, const std::string &name, const std::function<bool()> &tools)
{
    const QString target = run().target(state.range(0));
    double total = 0;
    for (auto _ : state) {
        // A leftover target would make cp overwrite an existing file instead of creating one.
        // Removing it stays outside the timed span.
        QFile::remove(target);
        const Clock::time_point start = Clock::now();
        if (!tools())
            state.SkipWithError("a tool failed");
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    record(state, name, total);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Cat(benchmark::State &state)
{
    const QByteArray source = QFile::encodeName(run().source(state.range(0)));
    timeTools(state, "cat", [&] { return spawn({"cat", source}); });
}

void BM_LoadDocument(benchmark::State &state)
{
    const QString source = run().source(state.range(0));
    double total = 0;
    double worstEvent = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        files::LoadDocument(source);
        const double elapsed = seconds(Clock::now() - start);
        // Taken before the document is closed, so work the load left for the event loop counts
        // here and not in the load time. The worst iteration is reported.
        worstEvent = std::max(worstEvent, eventLatency());
        state.SetIterationTime(elapsed);
        total += elapsed;
        if (run().editor->active()->Text1->length() != state.range(0))
            state.SkipWithError("the file did not load whole");
        closeAllButFirst();
    }
    state.counters["event_ms"] = worstEvent * 1000;
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // The small file is compared with an empty new document by difference: a mean load of 12 ms
    // against 10 ms for a new one gives 2. The key's 0 is the size argument BM_NewDocument is
    // registered with.
    if (state.range(0) == kSmall) {
        const auto empty = run().meanSeconds.find({"new", 0});
        if (empty != run().meanSeconds.end() && state.iterations() > 0)
            state.counters["over_new_ms"] = (total / double(state.iterations()) - empty->second) * 1000;
    } else {
        compare(state, total, "x_cat", "cat", state.range(0));
    }
}

// The floor under LoadDocument: the same bytes put into a bare Scintilla widget, nothing else.
void BM_BareWidgetText(benchmark::State &state)
{
    QFile file(run().source(state.range(0)));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    double total = 0;
    for (auto _ : state) {
        QsciScintillaBase bare;
        // With undo collection off, the inserted text is not also recorded in the undo history,
        // which would add to the time.
        bare.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
        const Clock::time_point start = Clock::now();
        bare.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    compare(state, total, "x_cat", "cat", state.range(0));
}

void BM_CpSync(benchmark::State &state)
{
    const QByteArray source = QFile::encodeName(run().source(state.range(0)));
    const QByteArray target = QFile::encodeName(run().target(state.range(0)));
    // Both programs' start-up is part of the time. sync is given the target, and runs only if cp
    // succeeded.
    timeTools(state, "cp+sync", [&] { return spawn({"cp", source, target}) && spawn({"sync", target}); });
}

void BM_WriteDocument(benchmark::State &state)
{
    // Loaded once, outside the timing; every iteration writes this same document.
    files::LoadDocument(run().source(state.range(0)));
    frmNotePad *document = run().editor->active();
    const QString target = run().target(state.range(0));
    double total = 0;
    for (auto _ : state) {
        QFile::remove(target);
        const Clock::time_point start = Clock::now();
        files::WriteDocument(document, target);
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    // The written file is expected to be two bytes longer than the source: 65002 for 65000. Only
    // the last iteration's file is checked, as each one replaces the file before.
    if (QFile(target).size() != state.range(0) + 2)
        state.SkipWithError("the file was not written whole");
    // The fixture collects messages instead of this code clearing them, so one raised by an
    // earlier benchmark also counts here.
    if (!run().editor->platform.messages.isEmpty())
        state.SkipWithError(run().editor->platform.messages.constLast().text.toStdString().c_str());
    closeAllButFirst();
    compare(state, total, "x_cp_sync", "cp+sync", state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Registered in this order: each comparison needs its reference measured first.
BENCHMARK(BM_NewDocument)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDocument)->Arg(kSmall)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat)->Arg(kBig)->UseManualTime()->Unit(benchmark::kMillisecond);
// A fixed count of 8 keeps the framework from choosing its own number of 50 MB loads.
BENCHMARK(BM_LoadDocument)->Arg(kBig)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWidgetText)->Arg(kBig)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpSync)->Arg(kSmall)->Arg(kBig)->MinTime(1.0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDocument)->Arg(kSmall)->Arg(kBig)->MinTime(1.0)->UseManualTime()->Unit(benchmark::kMillisecond);

bool prepareFiles()
{
    Run &r = run();
    // Needs the QApplication to exist, as the program's directory comes from it. The trailing X
    // characters are replaced to make a unique name.
    r.dir.emplace(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-files-XXXXXX")));
    if (!r.dir->isValid())
        return false;
    for (const qint64 size : {kSmall, kBig}) {
        QFile file(r.source(size));
        if (!file.open(QIODevice::WriteOnly) || file.write(textOf(size)) != size)
            return false;
        file.close();
        // Read once so that every measurement starts from the page cache.
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() != size)
            return false;
    }
    // Flushes the source files now, so that their unwritten data does not burden the first timed
    // sync.
    return spawn({"sync"});
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed. A value set
    // by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepareFiles()) {
        std::fprintf(stderr, "bench_files: could not write the source files\n");
        return 1;
    }
    // Created after the QApplication, which widgets require, and after the files, so that a failed
    // preparation ends before any editor exists.
    run().editor.emplace();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The editor must go while the QApplication still lives. Resetting the directory afterwards
    // deletes it with the source and target files.
    run().editor.reset();
    run().dir.reset();
    return 0;
}
