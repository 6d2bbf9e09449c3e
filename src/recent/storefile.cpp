// SPDX-License-Identifier: GPL-3.0-or-later
// GLib before Qt: both define signals and slots.
#include <glib.h>

#include "recent/storefile.h"

#include <QHash>

#include <climits>
#include <cstring>
#include <memory>

namespace recent::storefile {
namespace {

struct KeyFileFree
{
    void operator()(GKeyFile *file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

struct StringFree
{
    void operator()(char *text) const { g_free(text); }
};
using String = std::unique_ptr<char, StringFree>;

struct StringListFree
{
    void operator()(char **list) const { g_strfreev(list); }
};
using StringList = std::unique_ptr<char *, StringListFree>;

KeyFile load(const QByteArray &bytes)
{
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), bytes.constData(), gsize(bytes.size()), G_KEY_FILE_KEEP_COMMENTS,
                                   nullptr))
        return {};
    return file;
}

enum class LineKind { Comment, Group, Pair, Bad };

struct Line
{
    LineKind kind = LineKind::Bad;
    QByteArray name; // the group of a header, the key of a pair
};

// No Linux path is longer; a longer value is damage, and one of megabytes would take the menus
// minutes to lay out.
constexpr std::size_t kLongestValue = PATH_MAX;

bool readsAsValue(GKeyFile *file, const char *group, const char *key)
{
    // GLib hands back what it decoded up to a broken escape, with an error beside it.
    GError *error = nullptr;
    String value(g_key_file_get_string(file, group, key, &error));
    if (error) {
        g_error_free(error);
        return false;
    }
    return std::strlen(value.get()) <= kLongestValue;
}

// Each line is judged by GLib itself, alone, so that one bad line costs only itself. The line
// keeps its end, so that a CR before it reads as it does in the whole file.
Line classify(const QByteArray &line)
{
    // Rejects NUL bytes too.
    if (!g_utf8_validate(line.constData(), gssize(line.size()), nullptr))
        return {};
    if (KeyFile alone = load(line + '\n')) {
        String group(g_key_file_get_start_group(alone.get()));
        if (group)
            return {LineKind::Group, QByteArray(group.get())};
        return {LineKind::Comment, {}};
    }
    KeyFile grouped = load("[x]\n" + line + '\n');
    if (!grouped)
        return {};
    gsize count = 0;
    StringList keys(g_key_file_get_keys(grouped.get(), "x", &count, nullptr));
    // No key: a translated one, which GLib drops.
    if (!keys || count != 1 || !readsAsValue(grouped.get(), "x", keys.get()[0]))
        return {};
    return {LineKind::Pair, QByteArray(keys.get()[0])};
}

} // namespace

QByteArray salvage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QList<QByteArray> lines = bytes.split('\n');
    if (bytes.endsWith('\n'))
        lines.removeLast();
    QList<Line> judged;
    judged.reserve(lines.size());
    for (const QByteArray &line : lines)
        judged.append(classify(line));

    // Which lines survive: keys under a broken header are lost with it.
    enum class Region { BeforeFirstGroup, Group, Lost };
    Region region = Region::BeforeFirstGroup;
    QByteArray group;
    QList<QByteArray> pairGroup(lines.size());
    QList<bool> keep(lines.size(), false);
    QHash<QByteArray, qsizetype> lastOfKey;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = judged[i];
        switch (line.kind) {
        case LineKind::Group:
            region = Region::Group;
            group = line.name;
            keep[i] = true;
            break;
        case LineKind::Comment:
            // Blank lines go: GLib writes one between groups and would keep adding them.
            keep[i] = region != Region::Lost && !lines[i].trimmed().isEmpty();
            break;
        case LineKind::Pair:
            if (region == Region::Group) {
                keep[i] = true;
                // A group name cannot hold ']', so this joins the two unambiguously.
                lastOfKey.insert(group + ']' + line.name, i);
                pairGroup[i] = group;
            }
            break;
        case LineKind::Bad:
            if (lines[i].trimmed().startsWith('['))
                region = Region::Lost;
            break;
        }
    }

    QByteArray result;
    result.reserve(bytes.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!keep[i])
            continue;
        if (judged[i].kind == LineKind::Pair && lastOfKey.value(pairGroup[i] + ']' + judged[i].name) != i)
            continue;
        result += lines[i];
        result += '\n';
    }
    if (!load(result))
        return {};
    return result;
}

QList<SettingEntry> section(const QByteArray &bytes, const QString &name)
{
    const KeyFile file = load(salvage(bytes));
    if (!file)
        return {};
    const QByteArray group = name.toUtf8();
    gsize count = 0;
    StringList keys(g_key_file_get_keys(file.get(), group.constData(), &count, nullptr));
    QList<SettingEntry> entries;
    if (!keys)
        return entries;
    entries.reserve(qsizetype(count));
    for (gsize i = 0; i < count; ++i) {
        const char *key = keys.get()[i];
        String value(g_key_file_get_string(file.get(), group.constData(), key, nullptr));
        entries.append({QString::fromUtf8(key), QString::fromUtf8(value.get())});
    }
    return entries;
}

QByteArray withValues(const QByteArray &bytes, const QString &sectionName, const QList<SettingEntry> &values)
{
    KeyFile file = load(salvage(bytes));
    if (!file)
        file.reset(g_key_file_new());
    const QByteArray group = sectionName.toUtf8();
    // set_string, not set_value: it escapes blanks at the start, line breaks and backslashes.
    for (const SettingEntry &entry : values)
        g_key_file_set_string(file.get(), group.constData(), entry.first.toUtf8().constData(),
                              entry.second.toUtf8().constData());
    gsize length = 0;
    String data(g_key_file_to_data(file.get(), &length, nullptr));
    return QByteArray(data.get(), qsizetype(length));
}

} // namespace recent::storefile
