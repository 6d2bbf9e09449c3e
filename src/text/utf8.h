// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one UTF-8 encoder, for the document's bytes and for what is searched in them.

// Writes one code point at out (room for four bytes); returns the end.
inline unsigned char *putUtf8(unsigned char *out, char32_t c)
{
    using Byte = unsigned char;
    if (c < 0x80) {
        *out++ = Byte(c);
    } else if (c < 0x800) {
        *out++ = Byte(0xC0 | (c >> 6));
        *out++ = Byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = Byte(0xE0 | (c >> 12));
        *out++ = Byte(0x80 | ((c >> 6) & 0x3F));
        *out++ = Byte(0x80 | (c & 0x3F));
    } else {
        *out++ = Byte(0xF0 | (c >> 18));
        *out++ = Byte(0x80 | ((c >> 12) & 0x3F));
        *out++ = Byte(0x80 | ((c >> 6) & 0x3F));
        *out++ = Byte(0x80 | (c & 0x3F));
    }
    return out;
}
