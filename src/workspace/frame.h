// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>

class QAction;
class QMdiArea;
class QMenu;
class frmNotePad;

// The program's main window: a workspace of document windows, its own File menu while none is
// open, and the file dialog component the Open and Save commands share.
class frmMDI final : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMDI(QWidget *parent = nullptr);
    ~frmMDI() override;

    QMdiArea *workspace() const { return m_workspace; }

    // A new document window for a slot, with its slot number text and caption; not shown yet.
    frmNotePad *createDocumentWindow(qint16 slot, const QString &caption);

    // Open document windows in the workspace's creation order.
    QList<frmNotePad *> documentWindows() const;

    void activateDocument(frmNotePad *window);

    // Arrangements of the Window menu.
    void cascade();
    void tile();

    // Ends the program at once: no prompt, every top-level window goes.
    void exitNow();

    // What the frame does once a document window has closed.
    void documentClosed(frmNotePad *window);

    platform::CommonDialog CMDialog1;

    QWidget *picToolbar = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *mnuFNew = nullptr;
    QAction *mnuFOpen = nullptr;
    QAction *mnuFExit = nullptr;
    std::array<QAction *, 1> mnuSeparator{};
    std::array<QAction *, 5> mnuRecentFile{};

signals:
    // A document window was created for a slot, before anything set its text or showed it.
    void documentCreated(frmNotePad *window);
    void recentFileClicked(int index);
    // The last open document window has closed.
    void lastDocumentClosed();
    // Local files were dropped on the frame; sent once the drop itself has ended.
    void filesDropped(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenu();
    void updateMenuBar();
    // The list of document windows at the end of a document's File menu.
    void fillWindowList(frmNotePad *owner);
    QPoint nextPlacement(const QSize &size);

    QMdiArea *m_workspace = nullptr;
    frmNotePad *m_closing = nullptr;
    QPointer<frmNotePad> m_menuOwner; // the window whose menus the bar shows
    int m_placed = 0;
};

namespace workspace {

// The program's one frame, or null before it exists.
frmMDI *frame();

// The frame's current document window, also while a window outside the workspace has the focus.
frmNotePad *ActiveDocument();

} // namespace workspace
