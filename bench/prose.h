// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Plain prose-like lines with CR LF, of shortest to shortest + spread - 1 bytes before the line
// break, so that wrapping has real work; size bytes in all.
inline QByteArray proseLines(qint64 size, int shortest, int spread)
{
    static const char words[] = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do "
                                "eiusmod tempor incididunt ut labore et dolore magna aliqua ";
    QByteArray bytes;
    bytes.reserve(size);
    int line = 0;
    while (bytes.size() < size) {
        const int length = shortest + (line * 37) % spread;
        for (int i = 0; i < length && bytes.size() < size; ++i)
            bytes.append(words[(line + i) % (sizeof words - 1)]);
        bytes.append("\r\n");
        ++line;
    }
    bytes.truncate(size);
    return bytes;
}
