// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform.h"

#include <QPointer>

class QFileDialog;

namespace platform {

// The services on a real desktop, through Qt.
class QtServices final : public Services
{
public:
    QtServices();
    ~QtServices() override;

    int messageBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> fileDialog(FileDialogVariant variant, const QString &initialName) override;
    std::optional<QString> clipboardText() override;
    std::optional<QString> selectionText() override;
    void setClipboardText(const QString &text) override;
    QStringList displayFonts() override;
    void setWaitCursor(bool wait) override;
    void bringToFront(QWidget *window) override;
    void activate(QWidget *window, const QString &activationToken) override;

private:
    int m_waitDepth = 0;
    // Where the next file dialog starts; empty until the first one.
    QString m_dialogFolder;
};

// What the message boxes and the file dialog belong to: a dialog that is up, else the frame.
QWidget *dialogOwner();

// A message box over owner, modal; the kResult... of the button pressed.
int showMessageBox(QWidget *owner, const QString &text, int style, const QString &title);

} // namespace platform
