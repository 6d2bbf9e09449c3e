// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the editor asks of the desktop (message boxes, the file dialog, the clipboard, the font
// list, the wait cursor, raising windows), behind one interface that tests replace.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class QMdiArea;

namespace platform {

// The application title; also the frame's caption and the default message-box title.
inline QString appTitle() { return QStringLiteral("Zelvet Text v1.0"); }

// Message-box styles: a button set plus an icon.
inline constexpr int kOkOnly = 0;
inline constexpr int kYesNoCancel = 3;
// Yes/No with No as the default: for questions where Yes destroys something.
inline constexpr int kYesNo = 4;
inline constexpr int kExclamation = 48;

// Message-box results.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

enum class FileDialogVariant { Open, Save };

// Every call the editor makes on the desktop beyond building its own widgets goes through here,
// so that tests can answer dialogs and see what was shown.
class Services
{
public:
    virtual ~Services() = default;

    // Modal; an empty title means the application title. Returns kResultOk ... kResultNo.
    virtual int messageBox(const QString &text, int style, const QString &title) = 0;

    // Shows the file dialog, in the folder last chosen from during this run (at first the
    // StartFolder()); the chosen full path, or nothing when the user cancelled. Save asks
    // before it replaces an existing file.
    virtual std::optional<QString> fileDialog(FileDialogVariant variant, const QString &initialName) = 0;

    // The clipboard's text, empty when it holds none; nothing when a transfer failed (an owner
    // that took the clipboard and does not answer), which is not the same as no text.
    virtual std::optional<QString> clipboardText() = 0;
    virtual void setClipboardText(const QString &text) = 0;
    // The same for the X11 primary selection (the text selected last, in any program).
    virtual std::optional<QString> selectionText() = 0;

    // The display font families, in the order the system lists them.
    virtual QStringList displayFonts() = 0;

    virtual void setWaitCursor(bool wait) = 0;

    // Raises a top-level window above the others without moving the focus.
    virtual void bringToFront(QWidget *window) = 0;

    // Shows a top-level window, raised and with the focus, for a launch that carried this
    // activation token (XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID; empty when it had none).
    virtual void activate(QWidget *window, const QString &activationToken) = 0;
};

// The folder the file dialogs first start in: the folder the program was started from, unless
// that is the program's own folder, the root or a folder the user cannot write, where it is home.
QString StartFolder(const QString &startedIn, const QString &programFolder, const QString &home);

// Whether the windowing system Qt would start on answers, judged from the raw command line
// (before "--") and the environment: false only when Qt would use X11 and no X server answers.
bool DisplayReachable(int argc, char *argv[]);

// The services in force: the Qt implementation unless a test installed its own.
Services &services();

// Installs a stand-in (not owned); nullptr restores the Qt implementation.
void install(Services *stub);

// Shorthand for services().messageBox(); an empty title means the application title.
int MessageBox(const QString &text, int style = kOkOnly, const QString &title = {});

// The wait cursor, held for the guard's lifetime.
class WaitCursor
{
public:
    WaitCursor() { services().setWaitCursor(true); }
    ~WaitCursor() { services().setWaitCursor(false); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The frame's file dialog component: a file name in, the Open or Save variant shown, the path back.
class CommonDialog
{
public:
    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }

    // False when the user cancelled; the file name is then left as it was.
    bool show(FileDialogVariant variant);

private:
    QString m_fileName;
};

// The document window that is current in the workspace: QMdiArea::activeSubWindow() is null
// while a window outside the workspace (the Find dialog) is active, so ask for the current one.
QWidget *activeChild(const QMdiArea *area);

} // namespace platform
