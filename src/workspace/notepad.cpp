// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/notepad.h"

#include "platform/platform.h"
#include "workspace/doctable.h"
#include "workspace/menutext.h"
#include "text/textarea.h"
#include "workspace/twips.h"
#include "workspace/icons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>

namespace {

// One prompt serves all document windows. It is a function-local static, built on first use, and
// is returned by reference so that setClosePrompt can replace it in place.
std::function<CloseAnswer(frmNotePad *)> &closePrompt()
{
    static std::function<CloseAnswer(frmNotePad *)> prompt;
    return prompt;
}

QAction *addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// The owner deletes the menu as its parent. Appending to the list fixes the menu's place in the
// bar, so the order of calls in buildMenus is the order shown.
QMenu *addMenu(QWidget *owner, QList<QMenu *> &menus, const QString &name, const QString &caption)
{
    auto *menu = new QMenu(caption, owner);
    menu->setObjectName(name);
    // A menu bar shows a menu through this action, a separate object that needs the name set on it
    // as well.
    menu->menuAction()->setObjectName(name);
    menus.append(menu);
    return menu;
}

// Qt's accessible MDI window takes its name from the title with every "[*]" removed, so a file
// named star[*].txt would be read out as STAR.TXT. This one reads the caption exactly and is
// otherwise the same: the text area as its one child, the window's own states.
class DocumentWindowAccessible final : public QAccessibleWidget
{
public:
    explicit DocumentWindowAccessible(frmNotePad *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // The window title will not do here: setCaption doubles each "[*]" in it.
        return kind == QAccessible::Name ? document()->caption() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        const frmNotePad *w = document();
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        const QWidget *focus = QApplication::focusWidget();
        // The focus normally sits in the text area, so a focused descendant counts as well. With
        // no focus widget both tests are false.
        state.focused = focus == w || w->isAncestorOf(focus);
        state.movable = state.sizeable = !w->isMaximized();
        // Only a window wholly inside its parent counts as on screen: in an 800 pixel wide parent,
        // one at x 700 and 400 wide is reported as offscreen.
        if (const QWidget *workspace = w->parentWidget())
            state.offscreen = !workspace->contentsRect().contains(w->geometry());
        return state;
    }

    int childCount() const override { return document()->widget() ? 1 : 0; }

    QAccessibleInterface *child(int index) const override
    {
        QWidget *content = document()->widget();
        return index == 0 && content ? QAccessible::queryAccessibleInterface(content) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The test of child->object() matters when the window has no content: a null object would
        // otherwise equal the null widget() and be reported as child 0.
        return child && child->object() && child->object() == document()->widget() ? 0 : -1;
    }

private:
    // The cast needs no check because the factory below creates this interface only for an object
    // that passed qobject_cast.
    frmNotePad *document() const { return static_cast<frmNotePad *>(object()); }
};

// Returning null leaves the object to Qt's other accessibility factories.
QAccessibleInterface *documentWindowAccessible(const QString &className, QObject *object)
{
    auto *window = className == QLatin1String("frmNotePad") ? qobject_cast<frmNotePad *>(object) : nullptr;
    return window ? new DocumentWindowAccessible(window) : nullptr;
}

} // namespace

frmNotePad::frmNotePad(QWidget *viewport)
    : QMdiSubWindow(viewport)
{
    // The static's initializer runs once, with the first document window; the comma expression
    // only gives it a value to hold.
    static const bool accessibleInstalled = (QAccessible::installFactory(&documentWindowAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("frmNotePad"));
    // Deletion is deferred until after closeEvent, so receivers of documentClosed still get a live
    // window but must not keep the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon(QStringLiteral("document")));

    Text1 = new TextArea(this);
    Text1->setAccessibleName(QStringLiteral("Document text"));
    setWidget(Text1);
    setFocusProxy(Text1);
    // TextArea::setText emits textChanged too, so loading a file also sets the flag, and it can
    // only be cleared afterwards. Slot 0 means the window has no slot, and then nothing is marked.
    connect(Text1, &TextArea::textChanged, this, [this] {
        // The change rule: any change of the text, also one made by the program.
        if (const qint16 slot = workspace::slotOf(this))
            workspace::docStates(slot).modified = -1;
    });
    connect(Text1, &TextArea::focusReceived, this, &frmNotePad::textFocused);
    // What the text area turns away from its own keys, mouse and drops is told here.
    connect(Text1, &TextArea::editRefused, this,
            [](EditRefusal refusal) { platform::MessageBox(refusalText(refusal), platform::kOkOnly); });

    buildMenus();
}

frmNotePad::~frmNotePad() = default;

// The content size is in twips. At 15 twips to the pixel it is 378 by 268; a frame of 4 and a
// title bar of 20 would make the window 386 by 292. The height counts the frame once, for the
// bottom edge, since the title bar takes the top.
QSize frmNotePad::designSize() const
{
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QSize(px(5670) + 2 * frameWidth, px(4020) + titleHeight + frameWidth);
}

void frmNotePad::setCaption(const QString &caption)
{
    m_caption = caption;
    // "[*]" is Qt's modified-marker placeholder; "[*][*]" shows it literally.
    QString title = caption;
    setWindowTitle(title.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

// Only Close and the recent file items are connected here; the other actions just get their names,
// captions and shortcuts.
void frmNotePad::buildMenus()
{
    mnuFile = addMenu(this, m_menus, QStringLiteral("mnuFile"), tr("&File"));
    mnuFNew = addItem(mnuFile, QStringLiteral("mnuFNew"), tr("&New"));
    mnuFOpen = addItem(mnuFile, QStringLiteral("mnuFOpen"), tr("&Open..."));
    mnuFClose = addItem(mnuFile, QStringLiteral("mnuFClose"), tr("&Close"));
    mnuFSave = addItem(mnuFile, QStringLiteral("mnuFSave"), tr("&Save"));
    mnuFSaveAs = addItem(mnuFile, QStringLiteral("mnuFSaveAs"), tr("Save &As..."));
    mnuFSep = mnuFile->addSeparator();
    mnuFSep->setObjectName(QStringLiteral("mnuFSep"));
    mnuFExit = addItem(mnuFile, QStringLiteral("mnuFExit"), tr("E&xit"));
    mnuFNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuFExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Item 0 is the separator above the list, so files use indexes 1 to 4 and a click on
    // mnuRecentFile(3) emits recentFileClicked(3). All five start hidden.
    mnuRecentFile[0] = mnuFile->addSeparator();
    mnuRecentFile[0]->setObjectName(itemName("mnuRecentFile", 0));
    mnuRecentFile[0]->setVisible(false);
    for (int k = 1; k <= 4; ++k) {
        mnuRecentFile[k] = addItem(mnuFile, itemName("mnuRecentFile", k),
                                   QStringLiteral("RecentFile%1").arg(k));
        mnuRecentFile[k]->setVisible(false);
        connect(mnuRecentFile[k], &QAction::triggered, this, [this, k] { emit recentFileClicked(k); });
    }
    // This takes the same path as the title bar's close button, so closeEvent asks the prompt.
    connect(mnuFClose, &QAction::triggered, this, &frmNotePad::close);

    mnuEdit = addMenu(this, m_menus, QStringLiteral("mnuEdit"), tr("&Edit"));
    mnuECopy = addItem(mnuEdit, QStringLiteral("mnuECopy"), tr("&Copy"));
    mnuECopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEPaste = addItem(mnuEdit, QStringLiteral("mnuEPaste"), tr("&Paste"));
    mnuEPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    mnuSearch = addMenu(this, m_menus, QStringLiteral("mnuSearch"), tr("&Search"));
    mnuSFind = addItem(mnuSearch, QStringLiteral("mnuSFind"), tr("&Find"));
    mnuSFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuSFindNext = addItem(mnuSearch, QStringLiteral("mnuSFindNext"), tr("Find &Next"));
    mnuSFindNext->setShortcut(QKeySequence(Qt::Key_F3));

    mnuFont = addMenu(this, m_menus, QStringLiteral("mnuFont"), tr("&Font"));
    mnuFontName.append(addItem(mnuFont, itemName("mnuFontName", 0), QStringLiteral("FontName")));

    mnuWindow = addMenu(this, m_menus, QStringLiteral("mnuWindow"), tr("&Window"));
    mnuWCascade = addItem(mnuWindow, QStringLiteral("mnuWCascade"), tr("&Cascade"));
    mnuWTile = addItem(mnuWindow, QStringLiteral("mnuWTile"), tr("&Tile"));

    mnuHelp = addMenu(this, m_menus, QStringLiteral("mnuHelp"), tr("&Help"));
    mnuHelpItem[0] = addItem(mnuHelp, itemName("mnuHelpItem", 0), tr("&About"));
}

void frmNotePad::showDocument()
{
    show();
    // Sent after show(), so the receiver activates a window that is already visible.
    emit activationRequested();
}

void frmNotePad::closeApproved()
{
    // Must be set before close(), which runs closeEvent before it returns.
    m_closeApproved = true;
    close();
}

void frmNotePad::setClosePrompt(std::function<CloseAnswer(frmNotePad *)> prompt)
{
    closePrompt() = std::move(prompt);
}

CloseAnswer frmNotePad::askClosePrompt(frmNotePad *window)
{
    // Calling an empty std::function throws, hence the test first.
    return closePrompt() ? closePrompt()(window) : CloseAnswer::Allow;
}

void frmNotePad::closeEvent(QCloseEvent *event)
{
    // A further close request can arrive before the deferred deletion. It is accepted at once, so
    // the prompt is not asked again and documentClosed is emitted once per window.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!m_closeApproved && askClosePrompt(this) == CloseAnswer::Stop) {
        event->ignore();
        return;
    }
    // An approval covers one attempt: if the base class refuses the close below, the next request
    // asks the prompt again.
    m_closeApproved = false;
    // The base class closes the content widget first and ignores the event if that refuses, so
    // nothing is recorded as closed before the check that follows.
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted())
        return;

    // The close rule.
    m_closed = true;
    if (const qint16 slot = workspace::slotOf(this)) {
        workspace::docStates(slot).closed = -1;
        // The window is about to be deleted, so the table must drop its pointer now or it would
        // dangle.
        workspace::setDocWindow(slot, nullptr);
    }
    emit documentClosed();
}
