// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/finddialog.h"

#include "search/search.h"
#include "text/formfont.h"
#include "workspace/menutext.h"
#include "workspace/twips.h"
#include "workspace/icons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

// Builds the Find dialog's controls and ties them to the shared search state. Direction and case
// reach the state as soon as a button toggles, while the typed text is stored on Find or Cancel.
// Find then calls SearchNext, which works from the state and not from the controls. Cancel, Escape
// and the close box all end in dismiss(), but the close box leaves the typed text unstored.
frmFind::frmFind()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowIcon(programIcon(QStringLiteral("find")));
    setModal(false);
    // The frame's going ends the program; this window must not keep it alive.
    setAttribute(Qt::WA_QuitOnClose, false);

    setFont(formFont(8.25));

    // Created in tab order, which is also the focus chain.
    Label1 = new QLabel(QStringLiteral("Fi&nd What:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 240, 975, 255));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(1200, 120, 2415, 375));
    Text1->setMaxLength(std::numeric_limits<int>::max()); // a long selection goes in whole
    Label1->setBuddy(Text1);

    chkCase = new QCheckBox(QStringLiteral("Match &Case"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setGeometry(twipsRect(120, 720, 1335, 495));

    Frame1 = new QGroupBox(QStringLiteral("Direction"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(1560, 720, 2052, 612));

    optDirection[0] = new QRadioButton(QStringLiteral("&Up"), Frame1);
    optDirection[0]->setGeometry(twipsRect(240, 240, 612, 252));
    optDirection[1] = new QRadioButton(QStringLiteral("&Down"), Frame1);
    optDirection[1]->setGeometry(twipsRect(960, 240, 852, 252));
    for (int i = 0; i < int(optDirection.size()); ++i)
        optDirection[i]->setObjectName(itemName("optDirection", i));
    // Set before the toggled handlers are connected, so this default doesn't overwrite the stored
    // direction.
    optDirection[1]->setChecked(true);

    cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setGeometry(twipsRect(3720, 120, 1092, 372));
    cmdFind->setDefault(true);

    cmdcancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    cmdcancel->setGeometry(twipsRect(3720, 600, 1092, 372));

    setTabOrder(Text1, chkCase);
    setTabOrder(chkCase, optDirection[0]);
    setTabOrder(optDirection[0], optDirection[1]);
    setTabOrder(optDirection[1], cmdFind);
    setTabOrder(cmdFind, cmdcancel);

    setFixedSize(px(4950), px(1395));
    move(px(2655), px(3585));

    for (int i = 0; i < int(optDirection.size()); ++i) {
        // A change of direction toggles both buttons; the one being switched off must not write
        // its index.
        connect(optDirection[i], &QRadioButton::toggled, this, [i](bool checked) {
            if (checked)
                search::state().searchDirection = qint16(i);
        });
    }
    connect(chkCase, &QCheckBox::toggled, this,
            [](bool checked) { search::state().matchCase = checked ? 1 : 0; });
    // Fires for setText() as well, so text seeded by FindCommand enables the button without a
    // keystroke.
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString &text) { cmdFind->setEnabled(!text.isEmpty()); });
    connect(cmdFind, &QPushButton::clicked, this, [this] {
        search::state().findText = Text1->text();
        search::SearchNext();
    });
    connect(cmdcancel, &QPushButton::clicked, this, [this] {
        // Kept so that Find Next can search for the typed text after the dialog has gone.
        search::state().findText = Text1->text();
        search::state().matchCase = chkCase->isChecked() ? 1 : 0;
        dismiss();
    });

    // An empty new box sends no textChanged, so the button has to start disabled here.
    cmdFind->setEnabled(false);
    // Any stored direction but 1 selects Up, and the handler connected above then writes it back
    // as 0.
    optDirection[search::state().searchDirection == 1 ? 1 : 0]->setChecked(true);
}

frmFind::~frmFind() = default;

void frmFind::reject()
{
    // QDialog's own reject() is not called, so its finished and rejected signals aren't sent.
    dismiss();
}

void frmFind::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel with its stores; QDialog would take it to reject(), the close box's way.
    if (event->matches(QKeySequence::Cancel)) {
        // Runs the Cancel handler before returning; the dialog is hidden by then but still exists,
        // as its deletion is deferred.
        cmdcancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Deletion is deferred because this runs inside the dialog's own event and signal handlers, which
// still use the object after it returns.
void frmFind::dismiss()
{
    hide();
    emit dismissed();
    deleteLater();
}
