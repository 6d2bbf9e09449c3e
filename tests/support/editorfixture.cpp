// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorfixture.h"

#include "recovery/recovery.h"
#include "search/search.h"
#include "startup.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"

#include <QApplication>
#include <QDir>
#include <QTest>

EditorFixture::EditorFixture(Start when)
{
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());
    if (when == Start::Now)
        start();
}

void EditorFixture::start(const QStringList &files, const QList<int> &lines)
{
    search::ResetSearchState();
    // As the program does: the first file's read starts before the frame is made.
    PreloadNamedFiles(files);
    m_frame = std::make_unique<frmMDI>();
    StartUp(*m_frame, files, {}, lines);
    QApplication::setActiveWindow(m_frame.get());
}

EditorFixture::~EditorFixture()
{
    if (m_frame) {
        // Top-level windows of the run (Find dialog, About box) go with the frame.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != m_frame.get() && top->isVisible())
                top->close();
        }
        for (frmNotePad *window : m_frame->documentWindows())
            window->closeApproved();
        m_frame.reset();
    }
    // The journals of closed windows go before the state folder does.
    recovery::ResetForTest();
    frmNotePad::setClosePrompt({});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmNotePad *EditorFixture::window(int slot) const
{
    return workspace::docWindows(slot);
}

frmNotePad *EditorFixture::active() const
{
    return workspace::ActiveDocument();
}
