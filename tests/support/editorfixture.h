// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scriptedplatform.h"

#include <QTemporaryDir>

#include <memory>

class frmMDI;
class frmNotePad;

// A started editor on the scripted platform, with its own configuration folder.
// Made in init(), dropped in cleanup().
class EditorFixture
{
public:
    EditorFixture();
    ~EditorFixture();

    frmMDI *frame() const { return m_frame.get(); }
    frmNotePad *window(int slot) const;
    frmNotePad *active() const;

    ScriptedPlatform platform;
    QTemporaryDir configHome;

private:
    std::unique_ptr<frmMDI> m_frame;
};
