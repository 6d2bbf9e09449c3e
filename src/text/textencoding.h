// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Conversions between a document's bytes and characters, without the widget.

#include "text/encodingkind.h"
#include "text/linespans.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <string_view>
#include <vector>

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF; and no
// noncharacters (U+FDD0-FDEF and the last two code points of each plane), which the widget
// cannot keep whole.
bool isValidUtf8(std::string_view bytes);

class CharacterIndex;

// The encoding of a document whose text is these bytes; for UTF-8, `index` is built for them in
// the same pass.
TextEncoding encodingFor(std::string_view bytes, CharacterIndex *index = nullptr);

// Between a document's bytes and the desktop's text. Latin-1 turns characters beyond it into '?';
// UTF-8 turns a lone surrogate or a noncharacter into U+FFFD, so its bytes are always well-formed
// and need no check of their own.
QString decodedText(TextEncoding encoding, std::string_view bytes);
QByteArray encodedText(TextEncoding encoding, QStringView text);

// What encodedText makes of a text for a UTF-8 document, measured without writing it.
struct Utf8Measure
{
    qsizetype bytes = 0;
    textlayout::LineSpans lines;
};
// Slices 0 picks how many to measure side by side from the text's size and the machine's cores.
Utf8Measure measureUtf8(QStringView text, int slices = 0);

// The same bytes as encodedText for a UTF-8 document, handed on in pieces of about `pieceUnits`
// UTF-16 units (a pair is never split), each valid only during its call.
void encodeUtf8InPieces(QStringView text, qsizetype pieceUnits, const std::function<void(std::string_view)> &put);

// Text that can go into a UTF-8 document as it is, and the same with U+FFFD where it cannot.
bool fitsUtf8Document(QStringView text);
QString forUtf8Document(QStringView text);

QString latin1Text(const QByteArray &bytes);
QByteArray latin1Bytes(QStringView text); // characters beyond Latin-1 become '?', one each

// Characters in well-formed UTF-8: the bytes that are not continuation bytes.
long countCharacters(std::string_view utf8);
