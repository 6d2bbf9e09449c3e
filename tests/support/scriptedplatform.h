// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A stand-in for the desktop: answers dialogs from queues and records what was shown.
// Installed for its lifetime.
class ScriptedPlatform final : public platform::Services
{
public:
    struct Message
    {
        QString text;
        int style = 0;
        QString title;
    };
    struct FileDialogShown
    {
        platform::FileDialogVariant variant;
        QString initialName;
    };

    ScriptedPlatform();
    ~ScriptedPlatform() override;

    // Answers for the next message boxes; OK (or Cancel for Yes/No/Cancel) when the queue is empty.
    QQueue<int> messageAnswers;
    // Answers for the next file dialogs: a path, or nullopt for Cancel (also when empty).
    QQueue<std::optional<QString>> fileAnswers;

    QList<Message> messages;
    QList<FileDialogShown> fileDialogs;
    QString clipboard;
    QString selection; // the primary selection
    // Set, reading the clipboard fails as with an owner that does not answer.
    bool clipboardFails = false;
    QStringList fonts{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
    int waitDepth = 0;
    int waitCalls = 0;
    QList<QWidget *> broughtToFront;
    QList<std::pair<QWidget *, QString>> activated;

    int messageBox(const QString &text, int style, const QString &title) override;
    std::optional<QString> fileDialog(platform::FileDialogVariant variant, const QString &initialName) override;
    std::optional<QString> clipboardText() override
    {
        return clipboardFails ? std::nullopt : std::optional<QString>(clipboard);
    }
    void setClipboardText(const QString &text) override { clipboard = text; }
    std::optional<QString> selectionText() override { return selection; }
    QStringList displayFonts() override { return fonts; }
    void setWaitCursor(bool wait) override;
    void bringToFront(QWidget *window) override;
    void activate(QWidget *window, const QString &activationToken) override
    {
        activated.append({window, activationToken});
    }
};
