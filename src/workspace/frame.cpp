// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/frame.h"

#include "workspace/doctable.h"
#include "workspace/menutext.h"
#include "workspace/notepad.h"
#include "text/formfont.h"
#include "text/textarea.h"
#include "workspace/twips.h"
#include "workspace/icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<frmMDI> &theFrame()
{
    static QPointer<frmMDI> frame;
    return frame;
}

// The paths of a drop that holds only local files; empty for anything else.
QStringList droppedFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

// Files are taken as a copy: a file manager told "moved" deletes its own file.
bool acceptFileDrop(QDropEvent *event)
{
    if (droppedFiles(event->mimeData()).isEmpty() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

namespace workspace {

frmMDI *frame()
{
    return theFrame();
}

frmNotePad *ActiveDocument()
{
    frmMDI *f = frame();
    auto *window = f ? qobject_cast<frmNotePad *>(platform::activeChild(f->workspace())) : nullptr;
    return isOpen(window) ? window : nullptr;
}

} // namespace workspace

frmMDI::frmMDI(QWidget *parent)
    : QMainWindow(parent)
{
    theFrame() = this;
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(platform::appTitle());
    setWindowIcon(programIcon(QStringLiteral("zelvet-text")));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    picToolbar = new QWidget(central);
    picToolbar->setObjectName(QStringLiteral("picToolbar"));
    picToolbar->setFixedHeight(qMax(1, px(45)));
    picToolbar->setFont(formFont(8.25));
    layout->addWidget(picToolbar);

    m_workspace = new QMdiArea(central);
    m_workspace->setObjectName(QStringLiteral("workspace"));
    m_workspace->setBackground(QBrush(Qt::black));
    m_workspace->setActivationOrder(QMdiArea::CreationOrder);
    layout->addWidget(m_workspace, 1);
    setCentralWidget(central);

    // Everything inside the frame that takes no drop of its own (the workspace, title bars, the
    // menu bar) passes a drop up to here; the text areas take none either.
    setAcceptDrops(true);

    buildMenu();
    connect(m_workspace, &QMdiArea::subWindowActivated, this, &frmMDI::updateMenuBar);
    updateMenuBar();

    move(px(1620), px(2310));
    resize(px(8850), px(5610) + menuBar()->sizeHint().height());
}

frmMDI::~frmMDI() = default;

void frmMDI::buildMenu()
{
    mnuFile = new QMenu(tr("&File"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->menuAction()->setObjectName(QStringLiteral("mnuFile"));
    // The menu ends with its separator while no recent file is stored; keep it drawn.
    mnuFile->setSeparatorsCollapsible(false);
    mnuFNew = mnuFile->addAction(tr("&New"));
    mnuFNew->setObjectName(QStringLiteral("mnuFNew"));
    mnuFOpen = mnuFile->addAction(tr("&Open"));
    mnuFOpen->setObjectName(QStringLiteral("mnuFOpen"));
    mnuFExit = mnuFile->addAction(tr("E&xit"));
    mnuFExit->setObjectName(QStringLiteral("mnuFExit"));
    // Only the menus in the bar take keys, so these never meet the document window's own.
    mnuFNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuSeparator[0] = mnuFile->addSeparator();
    mnuSeparator[0]->setObjectName(itemName("mnuSeparator", 0));
    mnuSeparator[0]->setVisible(false);
    mnuRecentFile[0] = mnuFile->addSeparator();
    mnuRecentFile[0]->setObjectName(itemName("mnuRecentFile", 0));
    for (int k = 1; k <= 4; ++k) {
        mnuRecentFile[k] = mnuFile->addAction(QStringLiteral("RecentFile%1").arg(k));
        mnuRecentFile[k]->setObjectName(itemName("mnuRecentFile", k));
        mnuRecentFile[k]->setVisible(false);
        connect(mnuRecentFile[k], &QAction::triggered, this, [this, k] { emit recentFileClicked(k); });
    }
    connect(mnuFNew, &QAction::triggered, this, [] { workspace::NewDocument(); });
    connect(mnuFExit, &QAction::triggered, this, &frmMDI::exitNow);
}

frmNotePad *frmMDI::createDocumentWindow(qint16 slot, const QString &caption)
{
    // Made inside the workspace, with no caption and no size yet: QMdiArea re-measures a child's
    // title at every reparenting, and for a child with a size it searches the whole workspace
    // for the least covered spot, a pass over every window that we would throw away.
    auto *window = new frmNotePad(m_workspace->viewport());
    window->setSlotText(QString::number(slot));
    workspace::setDocWindow(slot, window);
    window->resize(0, 0);
    m_workspace->addSubWindow(window);
    const QSize size = window->designSize();
    window->setGeometry(QRect(nextPlacement(size), size));
    window->setCaption(caption);
    connect(window, &frmNotePad::activationRequested, this, [this, window] { activateDocument(window); });
    connect(window->mnuFile, &QMenu::aboutToShow, this, [this, window] { fillWindowList(window); });
    emit documentCreated(window);
    // After what documentCreated connected: the frame hears of a close last.
    connect(window, &frmNotePad::documentClosed, this, [this, window] { documentClosed(window); });
    return window;
}

void frmMDI::fillWindowList(frmNotePad *owner)
{
    // Rebuilt at every opening of a document's File menu, so it always shows the current captions.
    for (QAction *item : owner->mnuFile->actions()) {
        if (item->objectName().startsWith(QLatin1String("mnuWindowList")))
            delete item;
    }
    const QList<frmNotePad *> windows = documentWindows();
    if (windows.isEmpty())
        return;
    QAction *separator = owner->mnuFile->addSeparator();
    separator->setObjectName(QStringLiteral("mnuWindowListSep"));
    frmNotePad *active = workspace::ActiveDocument();
    int number = 1;
    for (frmNotePad *window : windows) {
        QString text = menuText(window->caption());
        if (number <= 9)
            text = QStringLiteral("&%1 %2").arg(number).arg(text);
        QAction *entry = owner->mnuFile->addAction(text);
        entry->setObjectName(QStringLiteral("mnuWindowList(%1)").arg(number - 1));
        entry->setCheckable(true);
        entry->setChecked(window == active);
        connect(entry, &QAction::triggered, window, [this, window] { activateDocument(window); });
        ++number;
    }
}

QPoint frmMDI::nextPlacement(const QSize &size)
{
    // Cascade new windows one title bar down and right of the last, starting over at the corner
    // before a window would reach past the workspace's edge. A workspace smaller than one window
    // puts every window in the corner.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    const QSize area = m_workspace->viewport()->size();
    const int places = 1 + qMax(0, qMin((area.height() - size.height()) / step, (area.width() - size.width()) / step));
    const int k = m_placed++ % places;
    return QPoint(k * step, k * step);
}

QList<frmNotePad *> frmMDI::documentWindows() const
{
    QList<frmNotePad *> windows;
    for (QMdiSubWindow *sub : m_workspace->subWindowList(QMdiArea::CreationOrder)) {
        auto *window = qobject_cast<frmNotePad *>(sub);
        if (window != m_closing && workspace::isOpen(window))
            windows.append(window);
    }
    return windows;
}

void frmMDI::activateDocument(frmNotePad *window)
{
    if (window->isMinimized())
        window->showNormal();
    m_workspace->setActiveSubWindow(window);
    window->Text1->setFocus(Qt::OtherFocusReason);
    updateMenuBar();
}

void frmMDI::updateMenuBar()
{
    // While any document window is open the bar shows the active one's menus, else the frame's.
    // A window outside the workspace taking the focus leaves the bar as it is.
    if (frmNotePad *active = workspace::ActiveDocument(); active && active != m_closing)
        m_menuOwner = active;
    if (m_menuOwner && (m_menuOwner == m_closing || !workspace::isOpen(m_menuOwner)))
        m_menuOwner = nullptr;
    if (!m_menuOwner && m_closing) {
        const QList<frmNotePad *> open = documentWindows();
        if (!open.isEmpty())
            m_menuOwner = open.constLast();
    }
    const QList<QMenu *> menus = m_menuOwner ? m_menuOwner->menus() : QList<QMenu *>{mnuFile};

    QMenuBar *bar = menuBar();
    const QList<QAction *> current = bar->actions();
    bool same = current.size() == menus.size();
    for (qsizetype i = 0; same && i < menus.size(); ++i)
        same = current.at(i) == menus.at(i)->menuAction();
    if (same)
        return;
    bar->clear();
    for (QMenu *menu : menus)
        bar->addMenu(menu);
}

void frmMDI::cascade()
{
    m_workspace->cascadeSubWindows();
}

void frmMDI::tile()
{
    // Horizontal tiling: the windows that are not minimized stacked top to bottom, full width.
    QList<frmNotePad *> windows;
    for (frmNotePad *window : documentWindows()) {
        if (!window->isMinimized())
            windows.append(window);
    }
    if (windows.isEmpty())
        return;
    const QSize area = m_workspace->viewport()->size();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        frmNotePad *window = windows.at(i);
        if (window->isMaximized())
            window->showNormal();
        const int top = area.height() * i / n;
        const int bottom = area.height() * (i + 1) / n;
        window->setGeometry(0, top, area.width(), bottom - top);
    }
}

void frmMDI::exitNow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != this)
            window->close();
    }
    hide();
    QCoreApplication::quit();
}

void frmMDI::documentClosed(frmNotePad *window)
{
    m_closing = window;
    updateMenuBar();
    const bool last = workspace::HasOpenDocuments() == 0;
    m_closing = nullptr;
    if (last)
        emit lastDocumentClosed();
}

void frmMDI::dragEnterEvent(QDragEnterEvent *event)
{
    acceptFileDrop(event);
}

void frmMDI::dragMoveEvent(QDragMoveEvent *event)
{
    acceptFileDrop(event);
}

void frmMDI::dropEvent(QDropEvent *event)
{
    if (!acceptFileDrop(event))
        return;
    // Opened after the drop has returned: a message box or a long load inside it would keep
    // the file manager waiting for the drag to end.
    QMetaObject::invokeMethod(this, [this, paths = droppedFiles(event->mimeData())] { emit filesDropped(paths); },
                              Qt::QueuedConnection);
}

void frmMDI::closeEvent(QCloseEvent *event)
{
    // Every prompt runs first; closing one window at a time would ask again and could leave
    // some closed after a later Cancel.
    const QList<frmNotePad *> windows = documentWindows();
    for (frmNotePad *window : windows) {
        if (frmNotePad::askClosePrompt(window) == CloseAnswer::Stop) {
            event->ignore();
            return;
        }
    }
    for (frmNotePad *window : windows)
        window->closeApproved();
    event->accept();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != this && top->isVisible())
            top->close();
    }
}
