// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "aids/aids.h"
#include "files/commands.h"
#include "files/textfile.h"
#include "platform/platform.h"
#include "recent/recent.h"
#include "recovery/recovery.h"
#include "search/findcommands.h"
#include "search/search.h"
#include "storage/replacefile.h"
#include "text/textarea.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"

#include <QAction>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Recent loads what it lists through the file operations, which it does not know itself.
void OpenRecent(const std::array<QAction *, 5> &items, int k)
{
    recent::OpenRecentFile(items, k, [](const QString &path) { files::LoadDocument(path); });
}

} // namespace

void ConnectFrame(frmMDI &frame)
{
    QObject::connect(&frame, &frmMDI::documentCreated, &frame, &ConnectDocument);
    QObject::connect(frame.mnuFOpen, &QAction::triggered, &frame, [] { files::OpenFromDialog(); });
    QObject::connect(&frame, &frmMDI::recentFileClicked, &frame,
                     [&frame](int k) { OpenRecent(frame.mnuRecentFile, k); });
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
                     [window](int k) { OpenRecent(window->mnuRecentFile, k); });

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

namespace {

// Lines count from 1; the text area clamps one past the end to the last.
int lineNumber(const QString &digits)
{
    bool fits = false;
    const qulonglong number = digits.toULongLong(&fits);
    if (!fits || number > qulonglong(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return std::max(1, int(number));
}

// The names and their lines out of the positional arguments. A name that exists is never read
// as a line, nor is anything after "--", which the parser hands on as the last positionals.
void readFiles(const QStringList &arguments, const QStringList &positional, CommandLine &command)
{
    static const QRegularExpression nameAndLine(QStringLiteral("^(.+):([0-9]+)$"));
    const qsizetype dashes = arguments.indexOf(QStringLiteral("--"), 1);
    const qsizetype literal = dashes < 0 ? 0 : arguments.size() - dashes - 1;
    const qsizetype read = positional.size() - literal;
    int pending = 0;
    for (qsizetype i = 0; i < positional.size(); ++i) {
        const QString &argument = positional[i];
        const bool readable = i < read && !QFileInfo::exists(argument);
        if (const std::optional<int> line = readable ? LineMarker(argument) : std::nullopt;
            line && i + 1 < positional.size()) {
            pending = *line;
            continue;
        }
        const QRegularExpressionMatch match = readable ? nameAndLine.match(argument) : QRegularExpressionMatch();
        if (match.hasMatch()) {
            command.files.append(match.captured(1));
            command.lines.append(lineNumber(match.captured(2)));
        } else {
            command.files.append(argument);
            command.lines.append(pending);
        }
        pending = 0;
    }
}

} // namespace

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
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Files to open, each in its own window; +LINE FILE or FILE:LINE opens it "
                                                "with the caret on that line."),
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
        readFiles(arguments, parser.positionalArguments(), command);
        command.newInstance = parser.isSet(newInstance);
    }
    return command;
}

std::optional<int> LineMarker(const QString &argument)
{
    static const QRegularExpression marker(QStringLiteral("^\\+([0-9]+)$"));
    const QRegularExpressionMatch match = marker.match(argument);
    if (!match.hasMatch())
        return std::nullopt;
    return lineNumber(match.captured(1));
}

QStringList ResolvedFiles(const QStringList &files, const QList<int> &lines)
{
    QStringList resolved;
    const QStringList paths = AbsolutePaths(files);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i < lines.size() && lines[i] > 0)
            resolved.append(QLatin1Char('+') + QString::number(lines[i]));
        resolved.append(paths[i]);
    }
    return resolved;
}

QStringList AbsolutePaths(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths.append(QFileInfo(name).absoluteFilePath());
    return paths;
}

namespace {

// The file layer names files by their text: such a name can only reach another file.
bool isUndecodable(const QString &path, const QStringList &undecodable)
{
    return std::any_of(undecodable.begin(), undecodable.end(),
                       [&path](const QString &name) { return QFileInfo(name).absoluteFilePath() == path; });
}

} // namespace

void PreloadNamedFiles(const QStringList &files, const QStringList &undecodable)
{
    // The rest are read in turn as each window is made.
    const QStringList paths = AbsolutePaths(files.mid(0, 1));
    if (!paths.isEmpty() && !isUndecodable(paths.first(), undecodable))
        files::PreloadDocument(paths.first());
}

int OpenNamedFiles(const QStringList &resolved, const QStringList &undecodable)
{
    frmMDI *frame = workspace::frame();
    if (!frame)
        return 0;
    int line = 0;
    int count = 0;
    for (const QString &path : resolved) {
        if (const std::optional<int> marker = LineMarker(path)) {
            line = *marker;
            continue;
        }
        const int asked = std::exchange(line, 0);
        if (isUndecodable(path, undecodable)) {
            platform::MessageBox(QStringLiteral("The name is not valid UTF-8; rename the file to open it."),
                                 platform::kOkOnly);
            continue;
        }
        const Outcome<frmNotePad *> opened = files::LoadDocument(path);
        if (!opened)
            continue;
        if (asked > 0)
            opened.value()->Text1->goToLine(asked - 1);
        recent::RememberRecentFile(path);
        ++count;
    }
    return count;
}

void StartUp(frmMDI &frame, const QStringList &files, const QStringList &undecodable, const QList<int> &lines)
{
    ::storage::ignoreFileSizeSignal();
    // Left by a copy that was killed while it wrote the store; a running copy's are locked.
    ::storage::removeStaleTemporaries(::storage::privateCopyFolder());
    ConnectFrame(frame);
    frame.show();
    // Names from the command line are relative to the folder the program was started in.
    const QStringList paths = ResolvedFiles(files, lines);
    workspace::CreateDocTable();
    bool opened = false;
    if (!paths.isEmpty()) {
        // The first file that opens takes slot 1 in place of the start-up window.
        workspace::docStates(1).closed = -1;
        // RememberRecentFile tells a listed path from the frame's recent items, which hold the
        // stored list only once a refresh has filled them: refresh before the first is recorded.
        recent::RefreshRecentMenus();
        opened = OpenNamedFiles(paths, undecodable) > 0;
    }
    files::DropPreload();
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
