// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "aids/aids.h"
#include "files/commands.h"
#include "files/replacefile.h"
#include "files/textfile.h"
#include "platform/platform.h"
#include "recent/recent.h"
#include "recovery/recovery.h"
#include "search/findcommands.h"
#include "search/search.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"

#include <QAction>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

void ConnectFrame(frmMDI &frame)
{
    QObject::connect(&frame, &frmMDI::documentCreated, &frame, &ConnectDocument);
    QObject::connect(frame.mnuFOpen, &QAction::triggered, &frame, [] { files::OpenFromDialog(); });
    QObject::connect(&frame, &frmMDI::recentFileClicked, &frame,
                     [&frame](int k) { recent::OpenRecentFile(frame.mnuRecentFile, k); });
    QObject::connect(&frame, &frmMDI::lastDocumentClosed, &frame, [] { recent::RefreshRecentMenus(); });
    QObject::connect(&frame, &frmMDI::filesDropped, &frame,
                     [](const QStringList &paths) { OpenNamedFiles(paths); });
    frmNotePad::setClosePrompt(&files::ConfirmDocumentClose);
}

void ConnectDocument(frmNotePad *window)
{
    aids::BuildFontMenu(window);
    recovery::WatchDocument(window);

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

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Edits plain text files, each in its own window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption newInstance(
        QStringLiteral("new-instance"),
        QStringLiteral("Start a copy of its own instead of handing the files to the one already running."));
    parser.addOption(newInstance);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files to open, each in its own window."),
                                 QStringLiteral("[FILE...]"));

    CommandLine command;
    if (!parser.parse(arguments)) {
        command.exitStatus = 2;
        command.standardError = parser.errorText() + QLatin1Char('\n') + parser.helpText();
    } else if (parser.isSet(QStringLiteral("help-all"))) {
        // Only Qt can list its own options beside ours; it prints them and ends the program.
        parser.process(arguments);
    } else if (parser.isSet(help)) {
        command.exitStatus = 0;
        command.standardOutput = parser.helpText();
    } else if (parser.isSet(version)) {
        command.exitStatus = 0;
        command.standardOutput = platform::appTitle() + QLatin1Char('\n');
    } else {
        command.files = parser.positionalArguments();
        command.newInstance = parser.isSet(newInstance);
    }
    return command;
}

QStringList AbsolutePaths(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths.append(QFileInfo(name).absoluteFilePath());
    return paths;
}

void OpenNamedFiles(const QStringList &paths, const QStringList &undecodable)
{
    frmMDI *frame = workspace::frame();
    if (!frame)
        return;
    for (const QString &path : paths) {
        // The file layer names files by their text: such a name can only reach another file.
        if (std::any_of(undecodable.begin(), undecodable.end(), [&path](const QString &name) {
                return QFileInfo(name).absoluteFilePath() == path;
            })) {
            platform::MessageBox(QStringLiteral("The name is not valid UTF-8; rename the file to open it."),
                                 platform::kOkOnly);
            continue;
        }
        if (files::LoadDocument(path))
            recent::RememberRecentFile(path);
    }
}

void StartUp(frmMDI &frame, const QStringList &files, const QStringList &undecodable)
{
    ::files::ignoreFileSizeSignal();
    // Left by a copy that was killed while it wrote the store; a running copy's are locked.
    ::files::removeStaleTemporaries(::files::privateCopyFolder());
    ConnectFrame(frame);
    frame.show();
    // Names from the command line are relative to the folder the program was started in.
    const QStringList paths = AbsolutePaths(files);
    workspace::CreateDocTable();
    bool opened = false;
    if (!paths.isEmpty()) {
        // The first file that opens takes slot 1 in place of the start-up window.
        workspace::docStates(1).closed = -1;
        // RememberRecentFile tells a listed path from the frame's recent items, which hold the
        // stored list only once a refresh has filled them: refresh before the first is recorded.
        recent::RefreshRecentMenus();
        OpenNamedFiles(paths, undecodable);
        opened = workspace::HasOpenDocuments() != 0;
    }
    // Documents left by a copy that died come after the named files; the first takes slot 1 in
    // place of the start-up window.
    const bool named = opened;
    if (!named)
        workspace::docStates(1).closed = -1;
    const recovery::Recovery recovered = recovery::RecoverDocuments();
    opened = named || recovered.documents > 0;
    if (opened && !named)
        recent::RefreshRecentMenus();
    if (!opened) {
        workspace::docStates(1).closed = 0;
        frmNotePad *first = frame.createDocumentWindow(1, QStringLiteral("Untitled"));
        first->showDocument();
        workspace::docStates(1).modified = 0;
        recent::RefreshRecentMenus();
    }
    search::state().searchDirection = 1;
    recovery::TellRecovery(recovered);
}
