// SPDX-License-Identifier: GPL-3.0-or-later
#include "recent/recent.h"

#include "recent/settings.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/menutext.h"
#include "workspace/notepad.h"

#include <QAction>
#include <QHash>

#include <algorithm>

namespace recent {
namespace {

constexpr int kEntries = 4;

QString application() { return QStringLiteral("Tarvix"); }
QString section() { return QStringLiteral("Recent Files"); }
QString keyName(int position) { return QStringLiteral("RecentFile%1").arg(position); }

// The path an item stands for: its caption with menuText()'s doubled '&' undone.
QString itemPath(const QAction *item)
{
    QString text = item->text();
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

void showEntry(const std::array<QAction *, 5> &items, int k, const QString &path)
{
    items[0]->setVisible(true);
    items[k]->setText(menuText(path));
    items[k]->setVisible(true);
}

} // namespace

void RememberRecentFile(const QString &path)
{
    if (IsRecentFile(path) == 0)
        PushRecentFile(path);
    RefreshRecentMenus();
}

qint16 IsRecentFile(const QString &path)
{
    const frmMDI *frame = workspace::frame();
    if (!frame)
        return 0;
    for (int k = 1; k <= kEntries; ++k) {
        if (itemPath(frame->mnuRecentFile[k]) == path)
            return -1;
    }
    return 0;
}

void PushRecentFile(const QString &path)
{
    // Worked out on the section as stored and written at once, so that neither a failed write
    // nor another copy reading meanwhile ever sees a list shifted part way.
    ChangeSection(application(), section(), [&path](const QList<SettingEntry> &stored) {
        QHash<QString, QString> current;
        for (const SettingEntry &entry : stored)
            current.insert(entry.first, entry.second);
        // Keys 3, 2, 1 are each read before any write reaches them, so the stored values are the
        // ones to read; new keys join the section in the order of these writes.
        QList<SettingEntry> writes;
        for (int i = kEntries - 1; i >= 1; --i) {
            const QString value = current.value(keyName(i));
            if (!value.isEmpty())
                writes.append({keyName(i + 1), value});
        }
        writes.append({keyName(1), path});
        return writes;
    });
}

void RefreshRecentMenus()
{
    if (ReadSetting(application(), section(), keyName(1), QString()).isEmpty())
        return;
    // Placed by position, not by key name; only an outside edit makes more than four.
    const QList<SettingEntry> entries = ReadSection(application(), section());
    const int count = int(std::min<qsizetype>(entries.size(), kEntries));
    frmMDI *frame = workspace::frame();
    for (int k = 1; k <= count; ++k) {
        const QString &path = entries[k - 1].second;
        if (frame)
            showEntry(frame->mnuRecentFile, k, path);
        for (int s = 1; s <= workspace::upperBound(); ++s) {
            frmNotePad *window = workspace::docWindows(s);
            if (workspace::docStates(s).closed == 0 && window)
                showEntry(window->mnuRecentFile, k, path);
        }
    }
}

void OpenRecentFile(const std::array<QAction *, 5> &items, int k, const std::function<void(const QString &)> &open)
{
    if (k < 1 || k > kEntries)
        return;
    // Copied first: loading creates windows and may run a refresh of its own.
    const QString path = itemPath(items[k]);
    open(path);
    RefreshRecentMenus();
}

} // namespace recent
