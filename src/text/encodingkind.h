// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a document's bytes are characters. Chosen once, when a document's text is set; the bytes
// themselves are never converted.
enum class TextEncoding {
    Latin1, // one byte per character, every byte value kept
    Utf8,   // always well-formed: nothing puts other bytes into such a document
};
