// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedplatform.h"

// Puts itself in place as the platform services for its lifetime, so that dialogs return queued or
// default answers without waiting for a user, and each call recorded here can be checked
// afterwards.
ScriptedPlatform::ScriptedPlatform()
{
    platform::install(this);
}

ScriptedPlatform::~ScriptedPlatform()
{
    platform::install(nullptr);
}

int ScriptedPlatform::messageBox(const QString &text, int style, const QString &title)
{
    messages.append({text, style, title});
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    // The low three bits of style select the buttons; masking keeps other flags from hiding a
    // Yes/No/Cancel box.
    return (style & 7) == platform::kYesNoCancel ? platform::kResultCancel : platform::kResultOk;
}

std::optional<QString> ScriptedPlatform::fileDialog(platform::FileDialogVariant variant,
                                                    const QString &initialName)
{
    fileDialogs.append({variant, initialName});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

void ScriptedPlatform::setWaitCursor(bool wait)
{
    ++waitCalls;
    waitDepth += wait ? 1 : -1;
}

void ScriptedPlatform::bringToFront(QWidget *window)
{
    broughtToFront.append(window);
}
