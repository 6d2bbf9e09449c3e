// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/textencoding.h"

#include <Qsci/qsciscintilla.h>

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace {

using Byte = unsigned char;

bool isContinuation(Byte b)
{
    return (b & 0xC0) == 0x80;
}

// The whole of a multi-byte sequence at p (whose lead byte is not ASCII) is well-formed; its
// length, or 0. The second byte's range is what rules out overlong forms, surrogates (ED A0-BF)
// and code points above U+10FFFF (F4 90-BF, F5-FF). Noncharacters are refused as well: the widget
// takes each of their bytes for a character of its own, so a caret could stand inside one.
int sequenceLength(const Byte *p, const Byte *end)
{
    const Byte lead = p[0];
    const ptrdiff_t left = end - p;
    if (lead < 0xC2)
        return 0; // a continuation byte, or an overlong two-byte form
    if (lead < 0xE0)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (left < 3)
            return 0;
        const Byte low = lead == 0xE0 ? 0xA0 : 0x80;
        const Byte high = lead == 0xED ? 0x9F : 0xBF;
        if (p[1] < low || p[1] > high || !isContinuation(p[2]))
            return 0;
        const bool fdd0 = lead == 0xEF && p[1] == 0xB7 && p[2] >= 0x90 && p[2] <= 0xAF;
        const bool fffe = lead == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
        return fdd0 || fffe ? 0 : 3;
    }
    if (lead < 0xF5) {
        if (left < 4)
            return 0;
        const Byte low = lead == 0xF0 ? 0x90 : 0x80;
        const Byte high = lead == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < low || p[1] > high || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        const bool planeEnd = (p[1] & 0x0F) == 0x0F && p[2] == 0xBF && p[3] >= 0xBE;
        return planeEnd ? 0 : 4;
    }
    return 0;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const Byte *>(bytes.data());
    const Byte *end = p + bytes.size();
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (p < end) {
        // Runs of ASCII go eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & kHighBits)
                break;
            p += 8;
        }
        while (p < end && *p < 0x80)
            ++p;
        if (p == end)
            break;
        const int length = sequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

TextEncoding encodingFor(std::string_view bytes)
{
    return isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

QString decodedText(TextEncoding encoding, std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    if (encoding == TextEncoding::Latin1)
        return QString::fromLatin1(view);
    // fromUtf8 would drop a byte-order mark at the start, and it is a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(view);
}

bool isNoncharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool fitsUtf8Document(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (isNoncharacter(QChar::surrogateToUcs4(ch, text[i + 1])))
                return false;
            ++i;
        } else if (ch.isSurrogate() || isNoncharacter(ch.unicode())) {
            return false;
        }
    }
    return true;
}

QString forUtf8Document(QStringView text)
{
    if (fitsUtf8Document(text))
        return text.toString();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const bool keep = !isNoncharacter(QChar::surrogateToUcs4(ch, text[i + 1]));
            result += keep ? text.mid(i, 2) : QStringView(u"\uFFFD");
            ++i;
        } else {
            result += ch.isSurrogate() || isNoncharacter(ch.unicode()) ? QChar(QChar::ReplacementCharacter) : ch;
        }
    }
    return result;
}

QByteArray encodedText(TextEncoding encoding, QStringView text)
{
    return encoding == TextEncoding::Utf8 ? forUtf8Document(text).toUtf8() : latin1Bytes(text);
}

QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray latin1Bytes(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character beyond the BMP becomes one '?'
        bytes[n++] = ch.unicode() <= 0xFF ? char(ch.unicode()) : '?';
    }
    bytes.truncate(n);
    return bytes;
}

void applyEncoding(QsciScintilla &widget, TextEncoding encoding)
{
    constexpr long kIndex = QsciScintillaBase::SC_LINECHARACTERINDEX_UTF32;
    const bool indexed = (widget.SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX) & kIndex) != 0;
    if (encoding == TextEncoding::Utf8) {
        // The index is only kept in a UTF-8 document, so the code page goes first.
        widget.setUtf8(true);
        if (!indexed)
            widget.SendScintilla(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, kIndex);
    } else {
        // Released while still UTF-8, where the document reports it; left allocated, it would
        // be kept up to date on every change for nothing.
        if (indexed)
            widget.SendScintilla(QsciScintillaBase::SCI_RELEASELINECHARACTERINDEX, kIndex);
        widget.setUtf8(false);
    }
}

int characterCount(const QsciScintilla &widget, TextEncoding encoding)
{
    const long bytes = widget.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return characterPosition(widget, encoding, bytes);
}

long bytePosition(const QsciScintilla &widget, TextEncoding encoding, int character)
{
    const long bytes = widget.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (character <= 0)
        return 0;
    if (encoding == TextEncoding::Latin1)
        return qMin(long(character), bytes);

    constexpr long kIndex = QsciScintillaBase::SC_LINECHARACTERINDEX_UTF32;
    const long line = widget.SendScintilla(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION,
                                           static_cast<unsigned long>(character), kIndex);
    const long lineByte = widget.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineCharacter = widget.SendScintilla(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE,
                                                    static_cast<unsigned long>(line), kIndex);
    const long offset = character - lineCharacter;
    // Only the last line can be too short: the widget does not answer with the end there.
    const long lastLine = widget.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1;
    if (line >= lastLine
        && offset >= widget.SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineByte), bytes))
        return bytes;
    return widget.SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, static_cast<unsigned long>(lineByte), offset);
}

int characterPosition(const QsciScintilla &widget, TextEncoding encoding, long byte)
{
    const long bytes = widget.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    byte = qBound(0L, byte, bytes);
    if (encoding == TextEncoding::Latin1)
        return int(byte);

    constexpr long kIndex = QsciScintillaBase::SC_LINECHARACTERINDEX_UTF32;
    const long line = widget.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
    const long lineByte = widget.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineCharacter = widget.SendScintilla(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE,
                                                    static_cast<unsigned long>(line), kIndex);
    return int(lineCharacter + widget.SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS,
                                                    static_cast<unsigned long>(lineByte), byte));
}
