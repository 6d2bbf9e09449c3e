// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The four most recent files: the stored list and its items at the foot of every File menu.

#include <QString>

#include <array>
#include <functional>

class QAction;

namespace recent {

void RememberRecentFile(const QString &path);
qint16 IsRecentFile(const QString &path);
void PushRecentFile(const QString &path);
void RefreshRecentMenus();

// A click on entry item k (1 to 4) of a File menu's mnuRecentFile array: open loads its path.
void OpenRecentFile(const std::array<QAction *, 5> &items, int k, const std::function<void(const QString &)> &open);

} // namespace recent
