// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string_view>

class QsciScintilla;

// How a document's bytes are characters. Chosen once, when a document's text is set; the bytes
// themselves are never converted.
enum class TextEncoding {
    Latin1, // one byte per character, every byte value kept
    Utf8,   // always well-formed: nothing puts other bytes into such a document
};

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF; and no
// noncharacters (U+FDD0-FDEF and the last two code points of each plane), which the widget
// cannot keep whole.
bool isValidUtf8(std::string_view bytes);

// The encoding of a document whose text is these bytes.
TextEncoding encodingFor(std::string_view bytes);

// Between a document's bytes and the desktop's text. Latin-1 turns characters beyond it into '?';
// UTF-8 turns a lone surrogate or a noncharacter into U+FFFD, so its bytes stay well-formed.
QString decodedText(TextEncoding encoding, std::string_view bytes);
QByteArray encodedText(TextEncoding encoding, QStringView text);

// Text that can go into a UTF-8 document as it is, and the same with U+FFFD where it cannot.
bool fitsUtf8Document(QStringView text);
QString forUtf8Document(QStringView text);

QString latin1Text(const QByteArray &bytes);
QByteArray latin1Bytes(QStringView text); // characters beyond Latin-1 become '?', one each

// The widget's current document takes the encoding: its code page and, for UTF-8, the line index
// of character counts that the mappings below use. Call again after the document is swapped.
void applyEncoding(QsciScintilla &widget, TextEncoding encoding);

// Character positions (code points, CR LF two) and byte positions of the widget's document, both
// from 0; each mapping costs at most one line's length.
int characterCount(const QsciScintilla &widget, TextEncoding encoding);
long bytePosition(const QsciScintilla &widget, TextEncoding encoding, int character);
int characterPosition(const QsciScintilla &widget, TextEncoding encoding, long byte);
