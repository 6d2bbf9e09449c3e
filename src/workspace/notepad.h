// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/fileidentity.h"

#include <QMdiSubWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class TextArea;

enum class CloseAnswer { Allow, Stop };

// The window of one open document inside the frame's workspace: its text area and its menus,
// which the frame shows in its menu bar while this window is the active one.
class frmNotePad final : public QMdiSubWindow
{
    Q_OBJECT

public:
    // Made inside the workspace's viewport: see frmMDI::createDocumentWindow.
    explicit frmNotePad(QWidget *viewport);
    ~frmNotePad() override;

    // The size the design gives a document window, frame and title bar included.
    QSize designSize() const;

    // The slot number as decimal text, written once by the window's creator.
    QString slotText() const { return m_slotText; }
    void setSlotText(const QString &text) { m_slotText = text; }

    // The caption exactly as set; the title bar shows it literally.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // The exact path the document was loaded from or written to, kept beside its upper-cased
    // caption because Linux file names are case-sensitive. Empty for an untitled document.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    // What filePath() named (the link itself, for a link) when it was last read or written, so
    // that a save can tell that the path has come to name another link since. Nothing for an
    // untitled document.
    std::optional<workspace::FileIdentity> fileIdentity() const { return m_fileIdentity; }
    void setFileIdentity(std::optional<workspace::FileIdentity> identity) { m_fileIdentity = identity; }

    // Shows the window in the workspace and makes it the active document window.
    void showDocument();

    // Closes without asking the close prompt again: the frame has asked it already.
    void closeApproved();

    // The menus of the menu bar, in order.
    const QList<QMenu *> &menus() const { return m_menus; }

    TextArea *Text1 = nullptr;

    QMenu *mnuFile = nullptr;
    QAction *mnuFNew = nullptr;
    QAction *mnuFOpen = nullptr;
    QAction *mnuFClose = nullptr;
    QAction *mnuFSave = nullptr;
    QAction *mnuFSaveAs = nullptr;
    QAction *mnuFSep = nullptr;
    QAction *mnuFExit = nullptr;
    std::array<QAction *, 5> mnuRecentFile{};
    QMenu *mnuEdit = nullptr;
    QAction *mnuECopy = nullptr;
    QAction *mnuEPaste = nullptr;
    QMenu *mnuSearch = nullptr;
    QAction *mnuSFind = nullptr;
    QAction *mnuSFindNext = nullptr;
    QMenu *mnuFont = nullptr;
    QList<QAction *> mnuFontName; // item 0 "FontName" until the Font menu is built
    QMenu *mnuWindow = nullptr;
    QAction *mnuWCascade = nullptr;
    QAction *mnuWTile = nullptr;
    QMenu *mnuHelp = nullptr;
    std::array<QAction *, 1> mnuHelpItem{};

    // The close prompt every close request asks; allows until one is installed.
    static void setClosePrompt(std::function<CloseAnswer(frmNotePad *)> prompt);
    static CloseAnswer askClosePrompt(frmNotePad *window);

signals:
    void recentFileClicked(int index);
    void textFocused();
    // The window has closed; its slot is already marked closed.
    void documentClosed();
    // The window was shown and wants to be the active document window.
    void activationRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();

    QString m_slotText;
    QString m_caption;
    QString m_filePath;
    std::optional<workspace::FileIdentity> m_fileIdentity;
    QList<QMenu *> m_menus;
    bool m_closeApproved = false;
    bool m_closed = false;
};
