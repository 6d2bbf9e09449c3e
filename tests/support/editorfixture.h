// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scriptedplatform.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class frmMDI;
class frmNotePad;

// An editor on the scripted platform, with its own configuration and state folders. Made in init(),
// dropped in cleanup(). Started at once unless asked to wait, so that a test can prepare the
// store or the current folder first and start it with file names, as from the command line.
class EditorFixture
{
public:
    enum class Start { Now, Later };

    explicit EditorFixture(Start when = Start::Now);
    ~EditorFixture();

    void start(const QStringList &files = {}, const QList<int> &lines = {});

    frmMDI *frame() const { return m_frame.get(); }
    frmNotePad *window(int slot) const;
    frmNotePad *active() const;

    ScriptedPlatform platform;
    QTemporaryDir configHome;
    QTemporaryDir stateHome; // recovery journals: none of another test's are found


private:
    std::unique_ptr<frmMDI> m_frame;
};
