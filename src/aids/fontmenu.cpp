// SPDX-License-Identifier: GPL-3.0-or-later
// The Font menu of a document window: the display fonts, each setting the text area's family.
#include "aids/aids.h"

#include "platform/platform.h"
#include "workspace/menutext.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

namespace {

// With hundreds of fonts a column layout runs off the side of the screen; a scrolling menu
// stays one column no taller than the screen.
class ScrollingMenuStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *scrollingMenuStyle()
{
    // One for every Font menu; it goes with the application.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ScrollingMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

void connectFontItem(frmNotePad *window, QAction *item, const QString &family)
{
    QObject::connect(item, &QAction::triggered, window, [window, family] {
        // Only the family changes: size, weight and the rest stay.
        QFont font = window->Text1->font();
        font.setFamily(family);
        window->Text1->setFont(font);
    });
}

} // namespace

namespace aids {

void BuildFontMenu(frmNotePad *window)
{
    const QStringList fonts = platform::services().displayFonts();
    QAction *first = window->mnuFontName.value(0);
    if (!first)
        return;
    if (fonts.isEmpty()) {
        // Nothing to offer: a "FontName" item would set a font that does not exist.
        first->setVisible(false);
        return;
    }
    first->setText(menuText(fonts.at(0)));
    connectFontItem(window, first, fonts.at(0));

    // A window keeps only the shared list of its creation and makes the rest of the menu when
    // it is first opened: most menus are never opened, and items (or even a style of its own)
    // up front would cost each window more than its text.
    QObject::connect(window->mnuFont, &QMenu::aboutToShow, window, [window, fonts] {
        window->mnuFont->setStyle(scrollingMenuStyle());
        for (qsizetype i = 1; i < fonts.size(); ++i) {
            QAction *item = window->mnuFont->addAction(menuText(fonts.at(i)));
            item->setObjectName(itemName("mnuFontName", int(i)));
            connectFontItem(window, item, fonts.at(i));
            window->mnuFontName.append(item);
        }
    }, Qt::SingleShotConnection);
}

} // namespace aids
