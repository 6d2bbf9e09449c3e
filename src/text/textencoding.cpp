// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/textencoding.h"

#include "text/characterindex.h"
#include "text/utf8.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using Byte = unsigned char;

constexpr long kStride = CharacterIndex::kStride;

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

// Byte by byte, from a character's first byte.
bool validFrom(const Byte *p, const Byte *end)
{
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

#if defined(__x86_64__)
// Code run before us (the toolkit's, making a window) can leave the upper halves of the vector
// registers in use; until they are cleared, every SSE instruction waits on them, and the check
// below ran at a third of its speed in a load (33 ms for 50 MB of UTF-8 prose, 10 ms cleared).
__attribute__((target("avx"))) void clearUpperHalves()
{
    _mm256_zeroupper();
}

// Sixteen bytes at a time with table lookups on each byte and the one before it (after Keiser
// and Lemire, "Validating UTF-8 in less than one instruction per byte"). Each bit names one way a
// pair of bytes can be wrong; a pair is wrong when all three lookups agree on some bit, except
// that two continuation bytes in a row are what a third or fourth byte must be.
// Checks the whole blocks and stops at `end`; a sequence cut by the end is left to the caller.
// `suspects` tells whether a noncharacter may be in the text, which only the byte-wise check
// tells apart. On the way it counts the characters in front of every 64 KiB (`chunkStarts`) and
// in all the blocks (`counted`), so that an index needs no pass of its own.
__attribute__((target("ssse3"))) bool validBlocks(const Byte *p, size_t n, size_t &end, bool &suspects,
                                                  std::vector<long> &chunkStarts, long &counted)
{
    constexpr char tooShort = 1 << 0, tooLong = 1 << 1, overlong3 = 1 << 2, tooLarge = 1 << 3, surrogate = 1 << 4,
                   overlong2 = 1 << 5, tooLarge1000 = 1 << 6, overlong4 = 1 << 6, twoContinuations = char(1 << 7);
    constexpr char carry = tooShort | tooLong | twoContinuations;
    // By the high half of the first byte, the low half of the first byte, the high half of the second.
    const __m128i firstHigh = _mm_setr_epi8(tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,
                                            twoContinuations, twoContinuations, twoContinuations, twoContinuations,
                                            tooShort | overlong2, tooShort, tooShort | overlong3 | surrogate,
                                            tooShort | tooLarge | tooLarge1000 | overlong4);
    constexpr char large = carry | tooLarge | tooLarge1000;
    const __m128i firstLow = _mm_setr_epi8(carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry,
                                           carry | tooLarge, large, large, large, large, large, large, large, large,
                                           large | surrogate, large, large);
    constexpr char continuation8 = tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4;
    constexpr char continuation9 = tooLong | overlong2 | twoContinuations | overlong3 | tooLarge;
    constexpr char continuationAB = tooLong | overlong2 | twoContinuations | surrogate | tooLarge;
    const __m128i secondHigh = _mm_setr_epi8(tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
                                             tooShort, continuation8, continuation9, continuationAB, continuationAB,
                                             tooShort, tooShort, tooShort, tooShort);
    // A lead byte this close to the end of a block needs bytes from the next one.
    const __m128i lastRoom = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xEF),
                                           char(0xDF), char(0xBF));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    __m128i previous = zero;
    __m128i error = zero;
    __m128i incomplete = zero;
    __m128i suspect = zero;
    // Per byte lane, the characters of up to 128 blocks; added up every 2 KiB.
    const __m128i continuationTop = _mm_set1_epi8(char(0xBF));
    __m128i characters = zero;
    counted = 0;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        if ((i & 2047) == 0 && i > 0) {
            const __m128i sums = _mm_sad_epu8(characters, zero);
            counted += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
            characters = zero;
            if (i % kStride == 0)
                chunkStarts.push_back(counted);
        }
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        characters = _mm_sub_epi8(characters, _mm_cmpgt_epi8(input, continuationTop));
        if (_mm_movemask_epi8(input) == 0) {
            error = _mm_or_si128(error, incomplete);
            incomplete = zero;
            previous = input;
            continue;
        }
        const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
        const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
        const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
        const __m128i special = _mm_and_si128(
            _mm_and_si128(_mm_shuffle_epi8(firstHigh, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                          _mm_shuffle_epi8(firstLow, _mm_and_si128(prev1, nibble))),
            _mm_shuffle_epi8(secondHigh, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
        // Third bytes follow E0-FF two places back, fourth bytes F0-FF three places back.
        const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80)));
        const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80)));
        const __m128i mustContinue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(char(0x80)));
        error = _mm_or_si128(error, _mm_xor_si128(mustContinue, special));
        incomplete = _mm_subs_epu8(input, lastRoom);
        // Noncharacters end in BF BE or BF BF, or start EF B7.
        const __m128i endsBf = _mm_and_si128(_mm_cmpeq_epi8(prev1, _mm_set1_epi8(char(0xBF))),
                                             _mm_cmpeq_epi8(_mm_or_si128(input, _mm_set1_epi8(1)), _mm_set1_epi8(char(0xBF))));
        const __m128i startsEfB7 = _mm_and_si128(_mm_cmpeq_epi8(prev2, _mm_set1_epi8(char(0xEF))),
                                                 _mm_cmpeq_epi8(prev1, _mm_set1_epi8(char(0xB7))));
        suspect = _mm_or_si128(suspect, _mm_or_si128(endsBf, startsEfB7));
        previous = input;
        // A Latin-1 text fails early: no need to read the rest.
        if ((i & 1023) == 1008 && _mm_movemask_epi8(_mm_cmpeq_epi8(error, zero)) != 0xFFFF)
            return false;
    }
    end = i;
    const __m128i sums = _mm_sad_epu8(characters, zero);
    counted += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    suspects = _mm_movemask_epi8(_mm_cmpeq_epi8(suspect, zero)) != 0xFFFF;
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, zero)) == 0xFFFF;
}
#endif

} // namespace

namespace {

// The check behind isValidUtf8; where it could count characters on the way, `index` gets them.
bool scanUtf8(std::string_view bytes, CharacterIndex *index)
{
    const auto *p = reinterpret_cast<const Byte *>(bytes.data());
    const size_t n = bytes.size();
    size_t start = 0;
#if defined(__x86_64__)
    if (n >= 64 && __builtin_cpu_supports("ssse3")) {
        if (__builtin_cpu_supports("avx"))
            clearUpperHalves();
        size_t end = 0;
        bool suspects = false;
        std::vector<long> chunkStarts;
        long counted = 0;
        if (!validBlocks(p, n, end, suspects, chunkStarts, counted))
            return false;
        if (suspects)
            return validFrom(p, p + n);
        // The rest goes byte by byte from the first lead byte among the last three checked:
        // its sequence may run past them.
        start = end;
        for (size_t back = 1; back <= 3 && back <= end; ++back) {
            if (p[end - back] >= 0xC0)
                start = end - back;
        }
        const bool valid = validFrom(p + start, p + n);
        if (valid && index)
            index->adopt(long(n), chunkStarts, counted + countCharacters(bytes.substr(end)));
        return valid;
    }
#endif
    return validFrom(p + start, p + n);
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    return scanUtf8(bytes, nullptr);
}

TextEncoding encodingFor(std::string_view bytes, CharacterIndex *index)
{
    if (index)
        index->rebuild({}); // adopted below when the check counted the characters
    const bool utf8 = scanUtf8(bytes, index);
    if (utf8 && index && index->bytes() != long(bytes.size()))
        index->rebuild(bytes);
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Latin1;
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

namespace {

bool isNoncharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// The code point at p[i] as a UTF-8 document takes it: a pair joined, a lone surrogate or a
// noncharacter as U+FFFD; i moves past it.
char32_t fittedAt(const char16_t *p, qsizetype &i, qsizetype n)
{
    char32_t c = p[i++];
    if (QChar::isSurrogate(c)) {
        if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(p[i]))
            c = QChar::surrogateToUcs4(char16_t(c), p[i++]);
        else
            c = QChar::ReplacementCharacter;
    }
    return isNoncharacter(c) ? char32_t(QChar::ReplacementCharacter) : c;
}

} // namespace

bool fitsUtf8Document(QStringView text)
{
    const char16_t *p = text.utf16();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype at = i;
        if (fittedAt(p, i, text.size()) == QChar::ReplacementCharacter && p[at] != QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

QString forUtf8Document(QStringView text)
{
    if (fitsUtf8Document(text))
        return text.toString();
    QString result;
    result.reserve(text.size());
    const char16_t *p = text.utf16();
    for (qsizetype i = 0; i < text.size();)
        result += QChar::fromUcs4(fittedAt(p, i, text.size()));
    return result;
}

namespace {

#if defined(__x86_64__)
// Whether all sixteen units from p are ASCII.
bool asciiBlock(const char16_t *p, __m128i &low, __m128i &high)
{
    low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    const __m128i beyond = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(short(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// The UTF-8 form of forUtf8Document(text) from unit i up to `stop` (one unit further when a pair
// straddles it), in one pass and without an intermediate copy; returns the end of what it wrote.
Byte *writeFitted(const char16_t *p, qsizetype &i, qsizetype stop, qsizetype n, Byte *out)
{
    while (i < stop) {
#if defined(__x86_64__)
        // Runs of ASCII go sixteen units at a time.
        __m128i low, high;
        while (stop - i >= 16 && asciiBlock(p + i, low, high)) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(low, high));
            out += 16;
            i += 16;
        }
#endif
        for (const qsizetype block = std::min(stop, i + 16); i < block;)
            out = putUtf8(out, fittedAt(p, i, n));
    }
    return out;
}

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

namespace {

// measureUtf8 of the n units from p; a pair must not straddle their end.
Utf8Measure measureUnits(const char16_t *p, qsizetype n)
{
    Utf8Measure measure;
    textlayout::LineSpans &lines = measure.lines;
    qsizetype line = 0; // bytes so far of the line being measured
    const auto lineEnd = [&] {
        if (!lines.broken)
            lines.first = line;
        lines.broken = true;
        lines.longest = std::max(lines.longest, line);
        line = 0;
    };
    qsizetype i = 0;
    while (i < n) {
#if defined(__x86_64__)
        __m128i low, high;
        while (n - i >= 16 && asciiBlock(p + i, low, high)) {
            const __m128i bytes = _mm_packus_epi16(low, high);
            const int ends = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
            int from = 0;
            for (int rest = ends; rest; rest &= rest - 1) {
                const int at = __builtin_ctz(unsigned(rest));
                line += at - from;
                lineEnd();
                from = at + 1;
            }
            line += 16 - from;
            measure.bytes += 16;
            i += 16;
        }
#endif
        for (const qsizetype block = std::min(n, i + 16); i < block;) {
            const char16_t unit = p[i];
            if (unit == u'\n' || unit == u'\r') {
                ++i;
                ++measure.bytes;
                lineEnd();
            } else {
                const int length = utf8Length(fittedAt(p, i, n));
                line += length;
                measure.bytes += length;
            }
        }
    }
    lines.last = line;
    if (!lines.broken)
        lines.first = line;
    lines.longest = std::max(lines.longest, line);
    return measure;
}

// The measure of a text made of a and then b.
Utf8Measure joined(const Utf8Measure &a, const Utf8Measure &b)
{
    const textlayout::LineSpans &x = a.lines;
    const textlayout::LineSpans &y = b.lines;
    Utf8Measure both;
    both.bytes = a.bytes + b.bytes;
    const qsizetype across = x.last + y.first; // the line that runs from one into the other
    both.lines.broken = x.broken || y.broken;
    both.lines.first = x.broken ? x.first : across;
    both.lines.last = y.broken ? y.last : across;
    both.lines.longest = std::max({x.broken ? x.longest : 0, y.broken ? y.longest : 0, across});
    return both;
}

} // namespace

Utf8Measure measureUtf8(QStringView text, int slices)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    // A large paste is measured in slices side by side: one core cannot read memory fast enough
    // for the measure to be small beside the widget's own work.
    constexpr qsizetype kSlice = qsizetype(4) << 20;
    if (slices <= 0)
        slices = int(std::clamp<qsizetype>(n / kSlice, 1, std::clamp(int(std::thread::hardware_concurrency()), 1, 4)));
    slices = int(std::clamp<qsizetype>(slices, 1, std::max<qsizetype>(n, 1))); // every slice at least one unit
    if (slices == 1)
        return measureUnits(p, n);
    std::vector<qsizetype> bounds{0};
    for (int k = 1; k < slices; ++k) {
        qsizetype at = n * k / slices;
        if (QChar::isLowSurrogate(p[at]) && QChar::isHighSurrogate(p[at - 1]))
            ++at; // a pair stays whole
        bounds.push_back(at);
    }
    bounds.push_back(n);
    std::vector<Utf8Measure> parts(static_cast<size_t>(slices));
    const auto measureSlice = [&](int k) { parts[size_t(k)] = measureUnits(p + bounds[k], bounds[k + 1] - bounds[k]); };
    {
        std::vector<std::jthread> others;
        for (int k = 1; k < slices; ++k) {
            try {
                others.emplace_back(measureSlice, k);
            } catch (const std::system_error &) {
                measureSlice(k); // no thread to be had: here, then
            }
        }
        measureSlice(0);
    }
    Utf8Measure measure = parts[0];
    for (int k = 1; k < slices; ++k)
        measure = joined(measure, parts[size_t(k)]);
    return measure;
}

void encodeUtf8InPieces(QStringView text, qsizetype pieceUnits, const std::function<void(std::string_view)> &put)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    // One buffer for every piece: written again while it is still in the cache, not fresh pages.
    QByteArray buffer((pieceUnits + 1) * 3, Qt::Uninitialized);
    auto *const begin = reinterpret_cast<Byte *>(buffer.data());
    for (qsizetype i = 0; i < n;) {
        const Byte *end = writeFitted(p, i, std::min(n, i + pieceUnits), n, begin);
        put(std::string_view(buffer.constData(), size_t(end - begin)));
    }
}

namespace {

QByteArray utf8ForDocument(QStringView text)
{
    QByteArray bytes(text.size() * 3, Qt::Uninitialized); // a UTF-16 unit never takes more than three bytes
    auto *const begin = reinterpret_cast<Byte *>(bytes.data());
    qsizetype i = 0;
    bytes.truncate(writeFitted(text.utf16(), i, text.size(), text.size(), begin) - begin);
    return bytes;
}

} // namespace

QByteArray encodedText(TextEncoding encoding, QStringView text)
{
    return encoding == TextEncoding::Utf8 ? utf8ForDocument(text) : latin1Bytes(text);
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

long countCharacters(std::string_view utf8)
{
    const auto *p = reinterpret_cast<const Byte *>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    long count = 0;
#if defined(__x86_64__)
    // Continuation bytes are 0x80-0xBF, as signed bytes -128 to -65: every other byte is greater.
    const __m128i continuationTop = _mm_set1_epi8(char(0xBF));
    while (n - i >= 16) {
        __m128i counts = _mm_setzero_si128();
        const size_t blocks = std::min<size_t>((n - i) / 16, 255);
        for (size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(v, continuationTop));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < n; ++i)
        count += !isContinuation(p[i]);
    return count;
}
