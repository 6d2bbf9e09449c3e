// SPDX-License-Identifier: GPL-3.0-or-later
// Logout through the session manager: the close prompts, or the journals flushed.
#include "recovery/recovery.h"

#include "workspace/frame.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace recovery {

namespace {

// As for a signal: the session ends soon after this answer.
constexpr int kFlushMs = 1500;

} // namespace

SessionAnswer CommitSession(Interaction interaction)
{
    frmMDI *frame = workspace::frame();
    if (interaction == Interaction::Allowed && frame && frame->isVisible())
        return frame->close() ? SessionAnswer::Continue : SessionAnswer::Cancel;
    FlushJournals(kFlushMs);
    return SessionAnswer::Continue;
}

void FollowSessionManager()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    QObject::connect(application, &QGuiApplication::commitDataRequest, application, [](QSessionManager &manager) {
        const Interaction interaction = manager.allowsInteraction() ? Interaction::Allowed : Interaction::NotAllowed;
        if (CommitSession(interaction) == SessionAnswer::Cancel)
            manager.cancel();
        if (interaction == Interaction::Allowed)
            manager.release();
    });
}

} // namespace recovery
