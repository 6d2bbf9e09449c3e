// Placeholder bodies so the tree links until the recent-files subsystem lands; replaced by it.
#include "recent/recent.h"
namespace recent {
void RememberRecentFile(const QString &) {}
qint16 IsRecentFile(const QString &) { return 0; }
void PushRecentFile(const QString &) {}
void RefreshRecentMenus() {}
void OpenRecentFile(const std::array<QAction *, 5> &, int) {}
}
