// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class frmMDI;
class frmNotePad;

// The one place that wires each menu item and window event to its operation.
void ConnectFrame(frmMDI &frame);
void ConnectDocument(frmNotePad *window);

// The start-up sequence on a frame that has just been made: shows it, opens slot 1, fills the
// recent-file menus and sets the search direction.
void StartUp(frmMDI &frame);
