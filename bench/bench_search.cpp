// SPDX-License-Identifier: GPL-3.0-or-later
// SearchNext's matcher over a 64 MiB text in a document's text area, beside std::string_view's
// find (down) and rfind (up) over the same buffer; the text holds no occurrence, so every run
// scans the whole text. Prints the ratios to those baselines at the end.
#include "editorfixture.h"
#include "matcherruns.h"

#include "search/search.h"
#include "search/textsearch.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr qsizetype kTextSize = qsizetype(64) << 20;

// Mostly lower case with some upper case, blanks and line breaks; no z or Z anywhere.
QByteArray makeText()
{
    QByteArray text(kTextSize, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint32 r = rng.bounded(100);
        if (r < 85)
            text[i] = char('a' + rng.bounded(25));
        else if (r < 90)
            text[i] = char('A' + rng.bounded(25));
        else if (r < 98)
            text[i] = ' ';
        else
            text[i] = '\n';
    }
    return text;
}

struct Pattern
{
    const char *label;
    const char *text;
};

// One first character that never occurs, one that is frequent (the lower-case e).
constexpr Pattern kPatterns[] = {{"rare-first", "zebra"}, {"frequent-first", "ezra"}};

std::string_view textView()
{
    return workspace::ActiveDocument()->Text1->view();
}

void registerAll()
{
    for (const Pattern &pattern : kPatterns)
        registerMatcherRuns("", pattern.label, QString::fromLatin1(pattern.text), pattern.text,
                            TextEncoding::Latin1, &textView);

    // The whole command: caret at the start, down, ignoring case, through the not-found message.
    benchmark::RegisterBenchmark("SearchNext/down/frequent-first/ignore-case", [](benchmark::State &state) {
        search::SearchState &st = search::state();
        TextArea *area = workspace::ActiveDocument()->Text1;
        for (auto _ : state) {
            area->setSelStart(0);
            st.findText = QStringLiteral("ezra");
            st.matchCase = 0;
            st.searchDirection = 1;
            st.freshSearch = -1;
            search::SearchNext();
        }
        state.SetBytesProcessed(state.iterations() * qint64(area->length()));
    });
}

// The console output as usual, and the ratio of each matcher run to its baseline at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.error_occurred == false)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %8s %8s\n", "ratio to std::string_view", "measured", "target");
        for (const Pattern &pattern : kPatterns) {
            for (const char *direction : {"down", "up"}) {
                const std::string base = std::string(direction) + "/" + pattern.label;
                const std::string baseline = base + (direction == std::string("down") ? "/std-find" : "/std-rfind");
                for (const auto &[suffix, target] : {std::pair{"/match-case", 1.5}, std::pair{"/ignore-case", 3.0}}) {
                    const auto run = m_times.find(base + suffix);
                    const auto reference = m_times.find(baseline);
                    if (run == m_times.end() || reference == m_times.end())
                        continue;
                    std::printf("%-40s %7.2fx %7.1fx\n", (base + suffix).c_str(),
                                run->second / reference->second, target);
                }
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    EditorFixture editor;
    TextArea *area = workspace::ActiveDocument()->Text1;
    area->setWrapMode(QsciScintilla::WrapNone);
    area->setText(makeText());

    // Every run must scan the whole text: no pattern may occur.
    for (const Pattern &pattern : kPatterns) {
        const QString findText = QString::fromLatin1(pattern.text);
        if (textView().find(pattern.text) != std::string_view::npos
            || search::FindDown(textView(), findText, 0, false) != -1) {
            std::fprintf(stderr, "the benchmark text holds %s\n", pattern.text);
            return 1;
        }
    }

    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
