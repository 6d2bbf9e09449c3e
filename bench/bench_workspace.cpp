// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one more document window as the workspace fills up, beside a bare QMdiArea holding
// plain QsciScintilla children, whose cost per window grows with the number of siblings on its own.
// The bare area runs twice: with untitled children, and with children captioned like ours,
// because each activation re-measures the title of every sibling (QMdiSubWindow deactivating
// itself), a cost that only titled windows pay.
//
// Each repetition builds a workspace up to N windows and times only the last batch of windows
// (all of them for N = 10 and 100, the tenth hundred for N = 1000), together with the events the
// batch posted (layout, activation, one paint). Memory is the growth of the heap in
// use over the batch, which, unlike RSS, freed memory from an earlier repetition cannot hide.
#include "editorfixture.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>

namespace {

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int timedBatch(int windows)
{
    return windows > 100 ? 100 : windows;
}

struct Batch
{
    double seconds = 0;
    std::size_t bytes = 0;
};

// Runs make() `count` times, then the events the batch posted.
template <typename Make>
Batch measure(int count, Make make)
{
    const std::size_t before = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        make();
    QApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    const std::size_t after = heapInUse();
    return {std::chrono::duration<double>(end - start).count(), after > before ? after - before : 0};
}

void report(benchmark::State &state, const Batch &batch, int count)
{
    state.SetIterationTime(batch.seconds / count);
    state.counters["KiB_per_window"] = double(batch.bytes) / 1024.0 / count;
    state.counters["windows_timed"] = count;
}

QStringList fontNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Bench Sans %1").arg(i, 3, 10, QLatin1Char('0'));
    return names;
}

// Ours: File > New on a started editor; the start-up window is the first of the N.
void BM_NewDocument(benchmark::State &state, int fonts)
{
    const int windows = int(state.range(0));
    const int timed = timedBatch(windows) - (windows <= 100 ? 1 : 0);
    for (auto _ : state) {
        auto editor = std::make_unique<EditorFixture>();
        editor->platform.fonts = fontNames(fonts);
        editor->frame()->resize(1200, 860);
        QApplication::processEvents();
        for (int i = 1; i < windows - timed; ++i)
            workspace::NewDocument();
        QApplication::processEvents();
        const Batch batch = measure(timed, [] { workspace::NewDocument(); });
        if (int(editor->frame()->documentWindows().size()) != windows)
            state.SkipWithError("the workspace does not hold the windows asked for");
        report(state, batch, timed);
        editor.reset();
        QApplication::processEvents();
    }
}

// The toolkit alone: the same number of plain children in a bare QMdiArea of the same size.
void BM_BareMdiArea(benchmark::State &state, bool titled)
{
    const int windows = int(state.range(0));
    const int timed = timedBatch(windows);
    for (auto _ : state) {
        auto frame = std::make_unique<QMainWindow>();
        auto *area = new QMdiArea(frame.get());
        frame->setCentralWidget(area);
        frame->resize(1200, 860);
        frame->show();
        QApplication::processEvents();
        int made = 0;
        auto add = [area, titled, &made] {
            QMdiSubWindow *child = area->addSubWindow(new QsciScintilla);
            if (titled)
                child->setWindowTitle(QStringLiteral("Untitled:%1").arg(++made));
            child->show();
        };
        for (int i = 0; i < windows - timed; ++i)
            add();
        QApplication::processEvents();
        const Batch batch = measure(timed, add);
        report(state, batch, timed);
        frame.reset();
        QApplication::processEvents();
    }
}

void windowCounts(benchmark::internal::Benchmark *bench)
{
    bench->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(1)->Repetitions(5)
        ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_BareMdiArea, untitled, false)->Apply(windowCounts);
BENCHMARK_CAPTURE(BM_BareMdiArea, titled, true)->Apply(windowCounts);
BENCHMARK_CAPTURE(BM_NewDocument, fonts_2, 2)->Apply(windowCounts);
BENCHMARK_CAPTURE(BM_NewDocument, fonts_500, 500)->Apply(windowCounts);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
