// SPDX-License-Identifier: GPL-3.0-or-later
#include "aids/aboutbox.h"

#include "aids/aids.h"
#include "workspace/twips.h"
#include "workspace/icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The box that is open, if any; cleared as soon as it starts closing so that the next
// Help > About builds a fresh one even before the old one is deleted.
QPointer<aboutfrm> &openBox()
{
    // Built on the first call and shared by closeEvent and ShowAbout. QPointer turns null by
    // itself if the box is destroyed some other way, so the test in ShowAbout never meets a
    // dangling pointer.
    static QPointer<aboutfrm> box;
    return box;
}

QString creditsText()
{
    return QStringLiteral(
        "Zelvet Text 1.0\n"
        "\n"
        "A small editor for plain text: as many documents as you like side by side, each one "
        "kept byte for byte just as it was read, and written back the same way.\n"
        "\n"
        "Written, tested and looked after by the Zelvet Text developers.\n"
        "\n"
        "Our thanks go to everyone who told us about a lost line end, a stray character or a "
        "menu in the wrong place. Every one of those reports made the editor better.\n"
        "\n"
        "Zelvet Text is built from free software and is free software itself: you may use it, "
        "study it, share it and improve it.");
}

QLabel *makeImage(QWidget *parent, const QString &name, const QRect &place)
{
    // The parent owns the label, so nothing here deletes it. QLabel doesn't scale its pixmap by
    // default: a place of 480 twips is 32 pixels at 15 twips to the pixel, which the 32 by 32 icon
    // fills exactly.
    auto *image = new QLabel(parent);
    image->setObjectName(name);
    image->setAccessibleName(QStringLiteral("Zelvet Text logo"));
    image->setGeometry(place);
    image->setPixmap(programIcon(QStringLiteral("about")).pixmap(QSize(32, 32)));
    return image;
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons, so just the hints listed apply: a
// title, a system menu and a close button, with no minimise or maximise. With no parent to own it,
// the box relies on WA_DeleteOnClose to be freed.
aboutfrm::aboutfrm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("aboutfrm"));
    // Requires the box to be made with new, and no pointer to it may be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Zelvet text v1.0"));
    setWindowIcon(programIcon(QStringLiteral("about")));

    // A fixed small size for the box's own text, so that it fits its places whatever size
    // the desktop's font has.
    QFont boxFont = QApplication::font();
    // Children inherit this font unless they set their own, as Text1 and Label1 do below.
    boxFont.setPointSizeF(8.25);
    setFont(boxFont);

    // The places below are in the same twips and fill this size: Frame2 starts at 2520 and is 735
    // high, ending at 3255, the bottom edge.
    setFixedSize(px(4455), px(3255));
    move(px(2235), px(3555));

    // Made in tab order; only the button and the credits take the focus.
    Image1 = makeImage(this, QStringLiteral("Image1"), twipsRect(120, 120, 480, 480));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::HLine);
    Frame1->setFrameShadow(QFrame::Sunken);
    Frame1->setGeometry(twipsRect(0, 1080, 4455, 135));

    // Command1 lies inside this rectangle but is a sibling, placed in window coordinates. Later
    // siblings stack on top, so the group box must be made before the button or it would cover it.
    Frame2 = new QGroupBox(tr("Free software under the GNU GPL 3 or later"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipsRect(0, 2520, 4455, 735));

    Command1 = new QPushButton(tr("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(1200, 2760, 1935, 375));
    // Outside a QDialog this is off by default; with it on, Return presses the button while it has
    // the focus, not just Space.
    Command1->setAutoDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Credits"));
    Text1->setGeometry(twipsRect(0, 1320, 4455, 1215));
    Text1->setPlainText(creditsText());
    Text1->setReadOnly(true);
    // Must follow setReadOnly, which resets these flags. The keyboard flag lets the credits be
    // selected and scrolled without a mouse.
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab leaves the credits for the next widget, so the keyboard focus can't get stuck here.
    Text1->setTabChangesFocus(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont creditsFont;
    // Families are tried in order and the first one installed is used; the style hint guides the
    // choice when none is.
    creditsFont.setFamilies({QStringLiteral("Footlight MT Light"), QStringLiteral("P052"),
                             QStringLiteral("DejaVu Serif")});
    creditsFont.setStyleHint(QFont::Serif);
    creditsFont.setPointSizeF(8.25);
    creditsFont.setWeight(QFont::Light);
    Text1->setFont(creditsFont);

    Label1 = new QLabel(QStringLiteral("Zelvet Text"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(1320, 120, 1815, 495));
    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("Excalibur Logotype"), QStringLiteral("URW Chancery L"),
                           QStringLiteral("Z003"), QStringLiteral("DejaVu Serif")});
    titleFont.setStyleHint(QFont::Decorative);
    titleFont.setPointSizeF(15.75);
    titleFont.setWeight(QFont::Black);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = new QLabel(QStringLiteral("For Windows95") + QString(43, QLatin1Char(' '))
                            + QStringLiteral("Version 1.0"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(1560, 600, 2895, 495));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Image2 = makeImage(this, QStringLiteral("Image2"), twipsRect(3840, 120, 480, 480));

    // Asked for before the box is shown, the focus is remembered and given when the window becomes
    // active, so Return closes it straight away.
    Command1->setFocus();
}

aboutfrm::~aboutfrm() = default;

void aboutfrm::closeEvent(QCloseEvent *event)
{
    // The comparison keeps an older box that is still closing from clearing the pointer to a newer
    // one.
    if (openBox() == this)
        openBox() = nullptr;
    QWidget::closeEvent(event);
}

namespace aids {

void ShowAbout()
{
    // A reference, not a copy, so the assignment below is what later calls and closeEvent see.
    QPointer<aboutfrm> &box = openBox();
    if (!box)
        box = new aboutfrm; // deletes itself on close
    box->show();
    // For a box that is already open show() changes nothing, so these two calls bring it in front
    // of the other windows.
    box->raise();
    box->activateWindow();
}

} // namespace aids
