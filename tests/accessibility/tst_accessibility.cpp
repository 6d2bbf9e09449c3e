// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in each window: a name on every control and menu, a keyboard path to
// every command, and the dialogs' Tab order.
#include "editorfixture.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// Roles a person reaches or reads one by one; each must say what it is.
bool needsName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::MenuItem:
    case QAccessible::StaticText:
    case QAccessible::Grouping:
    case QAccessible::Graphic:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface *node)
{
    QObject *object = node->object();
    return QStringLiteral("%1 (role %2)")
        .arg(object && !object->objectName().isEmpty() ? object->objectName()
                                                       : QString::fromLatin1(object ? object->metaObject()->className() : "?"))
        .arg(int(node->role()));
}

// Every shown node under `node` that needs a name and has none.
void collectUnnamed(QAccessibleInterface *node, QStringList &unnamed, int depth = 0)
{
    QVERIFY2(depth < 64, "accessibility tree loops");
    if (node->state().invisible)
        return;
    if (needsName(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << describe(node);
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *child = node->child(i))
            collectUnnamed(child, unnamed, depth + 1);
    }
}

bool hasAccessKey(const QString &caption)
{
    for (qsizetype i = caption.indexOf(u'&'); i >= 0 && i + 1 < caption.size(); i = caption.indexOf(u'&', i + 2)) {
        if (caption.at(i + 1) != u'&')
            return true;
    }
    return false;
}

// Items whose captions are data (font names, paths, window captions) are reached with the arrow
// keys once their menu is open.
bool isListItem(const QAction *action)
{
    const QString name = action->objectName();
    return name.startsWith(QLatin1String("mnuFontName(")) || name.startsWith(QLatin1String("mnuRecentFile("))
        || name.startsWith(QLatin1String("mnuWindowList("));
}

// Menu commands without an access key or a shortcut: out of reach of the keyboard.
void collectUnreachable(const QMenu *menu, QStringList &unreachable)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || isListItem(action))
            continue;
        if (action->menu())
            collectUnreachable(action->menu(), unreachable);
        if (!hasAccessKey(action->text()) && action->shortcut().isEmpty())
            unreachable << action->objectName() + QStringLiteral(" \"") + action->text() + u'"';
    }
}

QWidget *topLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The controls Tab visits, in order, from the one that has the focus when the window opens, once
// round the ring.
QStringList tabOrder(QWidget *window)
{
    QApplication::setActiveWindow(window);
    window->activateWindow();
    QStringList order;
    if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
        return order;
    for (int i = 0; i < 20; ++i) {
        const QString name = QApplication::focusWidget()->objectName();
        if (order.contains(name))
            break;
        order << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return order;
}

} // namespace

class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void init() { editor.emplace(); }
    void cleanup() { editor.reset(); }

    void everyNodeHasAName_data();
    void everyNodeHasAName();
    void everyMenuCommandHasAKeyboardPath();
    void dialogTabOrder_data();
    void dialogTabOrder();
    void documentWindowReadsItsCaptionExactly_data();
    void documentWindowReadsItsCaptionExactly();

private:
    // Opens the window a row names and returns it.
    QWidget *open(const QString &which);

    std::optional<EditorFixture> editor;
};

QWidget *tst_accessibility::open(const QString &which)
{
    frmNotePad *document = editor->active();
    if (which == QLatin1String("frame without documents")) {
        document->close();
        QApplication::processEvents();
        return editor->frame();
    }
    if (which == QLatin1String("frame"))
        return editor->frame();
    if (which == QLatin1String("document window"))
        return document;
    if (which == QLatin1String("Find dialog")) {
        document->mnuSFind->trigger();
        return topLevel("frmFind");
    }
    document->mnuHelpItem[0]->trigger();
    return topLevel("aboutfrm");
}

void tst_accessibility::everyNodeHasAName_data()
{
    QTest::addColumn<QString>("which");
    for (const char *which : {"frame", "frame without documents", "document window", "Find dialog", "About box"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

void tst_accessibility::everyNodeHasAName()
{
    QFETCH(QString, which);
    QWidget *window = open(which);
    QVERIFY2(window, "the window did not open");
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    QVERIFY2(!root->text(QAccessible::Name).isEmpty(), "the window itself has no name");

    QStringList unnamed;
    collectUnnamed(root, unnamed);
    // Closed menus are not children of the window; a screen reader meets them through the bar.
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        for (QAction *entry : main->menuBar()->actions()) {
            if (entry->menu() && entry->isVisible()) {
                QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(entry->menu());
                QVERIFY(menu);
                collectUnnamed(menu, unnamed);
            }
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("without a name: ") + unnamed.join(QStringLiteral(", "))));
}

void tst_accessibility::everyMenuCommandHasAKeyboardPath()
{
    QStringList unreachable;
    for (QMenu *menu : editor->active()->menus())
        collectUnreachable(menu, unreachable);
    collectUnreachable(editor->frame()->mnuFile, unreachable);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral(", "))));

    // The commands the text area would otherwise keep for itself belong to the menus.
    frmNotePad *document = editor->active();
    QCOMPARE(document->mnuECopy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QCOMPARE(document->mnuEPaste->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
    QCOMPARE(document->mnuSFindNext->shortcut(), QKeySequence(Qt::Key_F3));
}

void tst_accessibility::dialogTabOrder_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("order");
    // The two direction buttons are one group: one Tab stop, the arrow keys move between them.
    QTest::newRow("Find dialog")
        << QStringLiteral("Find dialog")
        << QStringList{"Text1", "chkCase", "optDirection(0)", "cmdFind", "cmdcancel"};
    QTest::newRow("About box") << QStringLiteral("About box") << QStringList{"Command1", "Text1"};
}

void tst_accessibility::dialogTabOrder()
{
    QFETCH(QString, which);
    QFETCH(QStringList, order);
    QWidget *window = open(which);
    QVERIFY2(window, "the window did not open");
    if (auto *findWhat = window->findChild<QLineEdit *>(QStringLiteral("Text1")))
        QTest::keyClick(findWhat, Qt::Key_X); // enables the Find button
    QCOMPARE(tabOrder(window), order);
}

// Captions are paths: the screen reader reads one exactly as the title bar shows it.
void tst_accessibility::documentWindowReadsItsCaptionExactly_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("title marker") << QStringLiteral("/TMP/STAR[*].TXT");
    QTest::newRow("two markers") << QStringLiteral("/TMP/[*][*]");
    QTest::newRow("ampersand") << QStringLiteral("/HOME/R&D/A.TXT");
    QTest::newRow("untitled") << QStringLiteral("Untitled");
}

void tst_accessibility::documentWindowReadsItsCaptionExactly()
{
    QFETCH(QString, caption);
    frmNotePad *document = editor->active();
    document->setCaption(caption);

    // Found by walking the frame's tree, as a screen reader does, with the text area inside.
    QAccessibleInterface *found = nullptr;
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (found || depth > 64)
            return;
        if (node->role() == QAccessible::Window && node->object() == document)
            found = node;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface *child = node->child(i))
                walk(child, depth + 1);
        }
    };
    walk(QAccessible::queryAccessibleInterface(editor->frame()), 0);
    QVERIFY(found);
    QCOMPARE(found->text(QAccessible::Name), caption);
    QCOMPARE(found->childCount(), 1);
    QCOMPARE(found->child(0)->object(), document->Text1);
    QVERIFY(!found->state().invisible);
}

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
