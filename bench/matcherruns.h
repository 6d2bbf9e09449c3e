// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/textsearch.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <string>
#include <string_view>

namespace matcherruns {

template <typename Find>
void add(const std::string &name, std::string_view (*textView)(), Find find)
{
    benchmark::RegisterBenchmark(name.c_str(), [textView, find](benchmark::State &state) {
        const std::string_view text = textView();
        for (auto _ : state)
            benchmark::DoNotOptimize(find(text));
        state.SetBytesProcessed(state.iterations() * qint64(text.size()));
    });
}

} // namespace matcherruns

// The matcher's runs for one pattern, down and up, with and without Match Case, beside
// std::string_view's find and rfind of the same bytes over the same text: named
// prefix + "down/" + label + "/match-case" and so on.
inline void registerMatcherRuns(const std::string &prefix, const std::string &label, const QString &findText,
                                const std::string &needle, TextEncoding encoding, std::string_view (*textView)())
{
    using matcherruns::add;
    add(prefix + "down/" + label + "/std-find", textView, [needle](std::string_view t) { return t.find(needle); });
    add(prefix + "up/" + label + "/std-rfind", textView, [needle](std::string_view t) { return t.rfind(needle); });
    for (const bool matchCase : {true, false}) {
        const std::string suffix = matchCase ? "/match-case" : "/ignore-case";
        add(prefix + "down/" + label + suffix, textView, [=](std::string_view t) {
            return search::FindDown(t, findText, 0, matchCase, encoding);
        });
        add(prefix + "up/" + label + suffix, textView, [=](std::string_view t) {
            return search::FindUp(t, findText, qsizetype(t.size()), matchCase, encoding);
        });
    }
}
