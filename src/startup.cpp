// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "aids/aids.h"
#include "files/commands.h"
#include "recent/recent.h"
#include "search/findcommands.h"
#include "search/search.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>

void ConnectFrame(frmMDI &frame)
{
    QObject::connect(&frame, &frmMDI::documentCreated, &frame, &ConnectDocument);
    QObject::connect(frame.mnuFOpen, &QAction::triggered, &frame, [] { files::OpenFromDialog(); });
    QObject::connect(&frame, &frmMDI::recentFileClicked, &frame,
                     [&frame](int k) { recent::OpenRecentFile(frame.mnuRecentFile, k); });
    QObject::connect(&frame, &frmMDI::lastDocumentClosed, &frame, [] { recent::RefreshRecentMenus(); });
    frmNotePad::setClosePrompt(&files::ConfirmDocumentClose);
}

void ConnectDocument(frmNotePad *window)
{
    aids::BuildFontMenu(window);

    QObject::connect(window->mnuFNew, &QAction::triggered, window, [] { workspace::NewDocument(); });
    QObject::connect(window->mnuFOpen, &QAction::triggered, window, [] { files::OpenFromDialog(); });
    QObject::connect(window->mnuFSave, &QAction::triggered, window, [window] { files::Save(window); });
    QObject::connect(window->mnuFSaveAs, &QAction::triggered, window, [window] { files::SaveAs(window); });
    QObject::connect(window->mnuFExit, &QAction::triggered, window, [] { workspace::frame()->close(); });
    QObject::connect(window, &frmNotePad::recentFileClicked, window,
                     [window](int k) { recent::OpenRecentFile(window->mnuRecentFile, k); });

    QObject::connect(window->mnuECopy, &QAction::triggered, window, [] { aids::CopySelection(); });
    QObject::connect(window->mnuEPaste, &QAction::triggered, window, [] { aids::PasteClipboard(); });

    QObject::connect(window->mnuSFind, &QAction::triggered, window, [window] { search::FindCommand(window); });
    QObject::connect(window->mnuSFindNext, &QAction::triggered, window,
                     [window] { search::FindNextCommand(window); });
    QObject::connect(window, &frmNotePad::textFocused, window, [] { search::TextAreaFocused(); });

    QObject::connect(window->mnuWCascade, &QAction::triggered, window, [] { workspace::frame()->cascade(); });
    QObject::connect(window->mnuWTile, &QAction::triggered, window, [] { workspace::frame()->tile(); });

    QObject::connect(window->mnuHelpItem[0], &QAction::triggered, window, [] { aids::ShowAbout(); });
}

void StartUp(frmMDI &frame)
{
    ConnectFrame(frame);
    frame.show();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    workspace::CreateDocTable();
    frmNotePad *first = frame.createDocumentWindow(1, QStringLiteral("Untitled"));
    first->showDocument();
    workspace::docStates(1).modified = 0;
    recent::RefreshRecentMenus();
    search::state().searchDirection = 1;
}
