// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the store file's reader and writer; any broken promise aborts.
#include "recent/storefile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace recent::storefile;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = QStringLiteral("Recent Files");

    // What is read never holds more than the file: one entry per line, no value longer than it,
    // and none longer than a path can be.
    const QByteArray readable = salvage(bytes);
    require(salvage(readable) == readable);
    const QList<recent::SettingEntry> entries = section(bytes, name);
    require(entries.size() <= bytes.count('\n') + 1);
    for (const recent::SettingEntry &entry : entries)
        require(entry.second.toUtf8().size() <= std::min<qsizetype>(bytes.size(), 4096));

    // A write keeps every readable entry in its place and adds the new one exactly.
    const QString probe = QStringLiteral(" probe\\ =;#[]\n ");
    const QList<recent::SettingEntry> after
        = section(withValues(bytes, name, {{QStringLiteral("RecentFile1"), probe}}), name);
    QList<recent::SettingEntry> expected = entries;
    qsizetype at = 0;
    while (at < expected.size() && expected[at].first != QStringLiteral("RecentFile1"))
        ++at;
    if (at < expected.size())
        expected[at].second = probe;
    else
        expected.append({QStringLiteral("RecentFile1"), probe});
    require(after == expected);
    return 0;
}
