// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modeless Find dialog: a top-level window of its own, shared by every document window.
// Its controls write the search state as they change; it is destroyed when dismissed.
class frmFind final : public QDialog
{
    Q_OBJECT

public:
    frmFind();
    ~frmFind() override;

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QCheckBox *chkCase = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 2> optDirection{}; // 0 Up, 1 Down
    QPushButton *cmdFind = nullptr;
    QPushButton *cmdcancel = nullptr;

    // The close box: the dialog goes without Cancel's stores.
    void reject() override;

signals:
    // Hidden for good; deleted once control returns to the event loop.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dismiss();
};
