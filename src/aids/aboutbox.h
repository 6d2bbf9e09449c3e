// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: a top-level window of its own, built afresh each time it opens and gone
// once closed.
class aboutfrm final : public QWidget
{
    Q_OBJECT

public:
    aboutfrm();
    ~aboutfrm() override;

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPlainTextEdit *Text1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
