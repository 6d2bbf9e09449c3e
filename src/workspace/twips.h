// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Window and control sizes are given in twips: 1/1440 inch, 15 to a device-independent pixel,
// so they scale with the screen.
constexpr int px(int twips) { return twips / 15; }

inline QRect twipsRect(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}
