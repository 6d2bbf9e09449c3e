// SPDX-License-Identifier: GPL-3.0-or-later
#include "recovery/journalformat.h"

#include <QCryptographicHash>
#include <QFile>

#include <array>
#include <cstring>

namespace recovery {

namespace {

// Writes and reads a journal from which a document's text can be rebuilt: a magic string, one
// snapshot record with header fields and the whole text, then insert and delete records in the
// order the edits happened. A record is a kind byte, a 32-bit payload length, the payload and a
// CRC over all three, with numbers little-endian. The encoders append to strings, while reading
// checks the snapshot, lays its text out in blocks and replays the edits over it. Each edit's
// offset counts bytes in the text as the earlier edits left it, so order matters.
constexpr std::string_view kMagic = "ZVTJRNL1";
constexpr char kSnapshot = 'S';
constexpr char kInsert = 'I';
constexpr char kDelete = 'D';
constexpr size_t kRecordHead = 5; // kind and 32-bit length
constexpr size_t kCrcSize = 4;

// Slicing by eight: the snapshot of a large document is checked at recovery.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the plain byte-at-a-time CRC table. Entry i of table t is what byte i contributes
// after t further zero bytes, which lets eight bytes be looked up independently and combined with
// XOR.
constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    // Needs table 0 complete first, because the low byte of any entry may index anywhere in it.
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (size_t t = 1; t < 8; ++t)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    }
    return tables;
}

constexpr CrcTables kCrc = makeCrcTables();

void putU32(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void putU64(std::string &out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void putBytes(std::string &out, const QByteArray &bytes)
{
    putU32(out, std::uint32_t(bytes.size()));
    out.append(bytes.constData(), size_t(bytes.size()));
}

// Reads little-endian fields off the front of a view; any overrun makes it fail for good.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}

    bool ok() const { return m_ok; }
    std::string_view rest() const { return m_rest; }

    // Assembles the value lowest byte first, so bytes 2C 01 00 00 give 300. The cast to an
    // unsigned byte keeps 0x80 and above from sign-extending into the higher bits. Returns 0 after
    // an overrun, so a caller must consult ok() before trusting a zero.
    std::uint64_t number(int width)
    {
        if (!take(size_t(width)))
            return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value |= std::uint64_t(std::uint8_t(m_taken[size_t(i)])) << (8 * i);
        return value;
    }

    std::string_view bytes(size_t count) { return take(count) ? m_taken : std::string_view(); }

    // Counterpart of putBytes: a 32-bit length, then that many bytes, copied into the result. A
    // length beyond the remaining input gives an empty array and marks the reader failed.
    QByteArray field()
    {
        const auto size = size_t(number(4));
        const std::string_view data = bytes(size);
        return QByteArray(data.data(), qsizetype(data.size()));
    }

private:
    bool take(size_t count)
    {
        // The failure flag is sticky, so callers can read a run of fields and test ok() once at
        // the end.
        if (!m_ok || m_rest.size() < count) {
            m_ok = false;
            return false;
        }
        m_taken = m_rest.substr(0, count);
        m_rest.remove_prefix(count);
        return true;
    }

    std::string_view m_rest;
    std::string_view m_taken;
    bool m_ok = true;
};

// Completes the record that begins at start. The length must be patched in before the CRC is
// taken, since the CRC covers it. Inserting 3 bytes gives a payload of 8 + 3 = 11 and a record of
// 5 + 11 + 4 = 20 bytes.
void finishRecord(std::string &records, size_t start)
{
    const auto payload = std::uint32_t(records.size() - start - kRecordHead);
    for (int i = 0; i < 4; ++i)
        records[start + 1 + size_t(i)] = char((payload >> (8 * i)) & 0xFF);
    putU32(records, crc32(0, std::string_view(records).substr(start)));
}

// The text being rebuilt, in blocks that point into the snapshot until an edit copies one: an
// edit moves at most a block's bytes, wherever it lands, and the snapshot is copied once, at the end.
class BlockText
{
public:
    explicit BlockText(std::string_view text) : m_size(text.size())
    {
        for (size_t at = 0; at < text.size(); at += kBlock)
            m_blocks.push_back({text.substr(at, kBlock), {}, false});
        // Empty text still gets one block, because locate() always reads the size of the current
        // one.
        if (m_blocks.empty())
            m_blocks.push_back({{}, {}, true});
    }

    size_t size() const { return m_size; }

    void insert(size_t at, std::string_view bytes)
    {
        const size_t offset = locate(at, true);
        std::string &owned = own(m_current);
        owned.insert(offset, bytes);
        m_size += bytes.size();
        // Splitting keeps later edits cheap: a block grown to 131073 bytes becomes 65536 and
        // 65537. The current block stays the front half, so its start offset still holds. The
        // reference owned must not be used after the vector insertion, which may move the blocks.
        if (owned.size() > 2 * kBlock) {
            Block tail{{}, owned.substr(kBlock), true};
            owned.resize(kBlock);
            m_blocks.insert(m_blocks.begin() + ptrdiff_t(m_current) + 1, std::move(tail));
        }
    }

    // The caller ensures at + count does not pass the end. The position stays put while count
    // shrinks, as the bytes behind each cut move down to it. With 65536-byte blocks, erasing 1000
    // bytes at 65000 cuts 536 from the first block, then 464 from the start of the second.
    void erase(size_t at, size_t count)
    {
        while (count > 0) {
            const size_t offset = locate(at, false);
            std::string &owned = own(m_current);
            const size_t cut = std::min(count, owned.size() - offset);
            owned.erase(offset, cut);
            m_size -= cut;
            count -= cut;
            // Once the emptied block is gone, its successor takes over both its index and its
            // start offset, so the cursor remains right without adjustment. One block is always
            // kept.
            if (owned.empty() && m_blocks.size() > 1)
                m_blocks.erase(m_blocks.begin() + ptrdiff_t(m_current));
            // The last block was removed and there is no successor, so the cursor returns to the
            // first block.
            if (m_current >= m_blocks.size()) {
                m_current = 0;
                m_currentStart = 0;
            }
        }
    }

    QByteArray take() const
    {
        // The buffer starts uninitialized, so m_size must equal the sum of the block sizes for the
        // copies to fill it exactly.
        QByteArray text(qsizetype(m_size), Qt::Uninitialized);
        char *out = text.data();
        for (const Block &block : m_blocks) {
            const std::string_view bytes = block.view();
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
        }
        return text;
    }

private:
    static constexpr size_t kBlock = size_t(64) << 10;

    struct Block
    {
        std::string_view original;
        std::string owned;
        bool isOwned = false;
        std::string_view view() const { return isOwned ? std::string_view(owned) : original; }
        size_t size() const { return isOwned ? owned.size() : original.size(); }
    };

    std::string &own(size_t index)
    {
        Block &block = m_blocks[index];
        if (!block.isOwned) {
            block.owned.assign(block.original);
            block.isOwned = true;
        }
        return block.owned;
    }

    // Makes the block holding `at` the current one and returns the offset in it; an insertion
    // may also go at a block's end. Edits near each other find their block at once.
    size_t locate(size_t at, bool atEnd)
    {
        const auto inside = [&](size_t start, size_t size) { return at >= start && (at < start + size || (atEnd && at == start + size)); };
        while (!inside(m_currentStart, m_blocks[m_current].size())) {
            if (at < m_currentStart) {
                --m_current;
                m_currentStart -= m_blocks[m_current].size();
            } else {
                m_currentStart += m_blocks[m_current].size();
                ++m_current;
            }
        }
        return at - m_currentStart;
    }

    std::vector<Block> m_blocks;
    size_t m_size = 0;
    size_t m_current = 0;
    size_t m_currentStart = 0;
};

} // namespace

// Inverting on entry and exit makes calls chainable: passing the result for one piece as the start
// value for the next gives the CRC of both joined.
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes)
{
    crc = ~crc;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t n = bytes.size();
    while (n >= 8) {
        // The running CRC folds into the first four bytes. Building the word by shifts gives the
        // same result on any byte order and needs no alignment.
        const std::uint32_t low = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                         | std::uint32_t(p[3]) << 24);
        // The first byte has seven more after it in the group and so uses table 7; the last uses
        // table 0.
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24]
            ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = kCrc[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Hashes the two pieces as one stream, giving the digest of their concatenation without joining
// them.
QByteArray fileHash(std::string_view bytes, std::string_view suffix)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    hash.addData(QByteArrayView(suffix.data(), qsizetype(suffix.size())));
    return hash.result();
}

SnapshotParts encodeSnapshot(const JournalHeader &header, std::string_view text)
{
    std::string head(kMagic);
    // The magic lies before the record, outside its length and CRC.
    const size_t start = head.size();
    head.push_back(kSnapshot);
    putU32(head, 0); // set below
    head.push_back(header.encoding == TextEncoding::Utf8 ? 'U' : 'L');
    putU64(head, std::uint64_t(header.madeNs));
    putBytes(head, QFile::encodeName(header.path));
    putBytes(head, header.caption.toUtf8());
    head.push_back(header.loadedFrom ? 1 : 0);
    if (header.loadedFrom) {
        putU64(head, std::uint64_t(header.loadedFrom->size));
        putU64(head, std::uint64_t(header.loadedFrom->modifiedNs));
        putBytes(head, header.loadedFrom->hash);
    }
    putU64(head, text.size());
    // The text counts towards the payload although it is not in head; it follows as a separate
    // part.
    const size_t payload = head.size() - start - kRecordHead + text.size();
    for (int i = 0; i < 4; ++i)
        head[start + 1 + size_t(i)] = char((payload >> (8 * i)) & 0xFF);
    // Carries the CRC from the head on into the text, which avoids building one joined buffer.
    const std::uint32_t crc = crc32(crc32(0, std::string_view(head).substr(start)), text);
    std::string tail;
    putU32(tail, crc);
    return {QByteArray(head.data(), qsizetype(head.size())), text, QByteArray(tail.data(), qsizetype(tail.size()))};
}

void appendInsert(std::string &records, qint64 at, std::string_view bytes)
{
    const size_t start = records.size();
    records.push_back(kInsert);
    putU32(records, 0);
    putU64(records, std::uint64_t(at));
    records.append(bytes);
    finishRecord(records, start);
}

void appendDelete(std::string &records, qint64 at, qint64 length)
{
    const size_t start = records.size();
    records.push_back(kDelete);
    putU32(records, 0);
    putU64(records, std::uint64_t(at));
    putU64(records, std::uint64_t(length));
    finishRecord(records, start);
}

// Fails outright on an oversized input, a wrong magic, a bad snapshot or a final text that is not
// valid UTF-8 where that is the encoding. A bad edit record merely ends the replay, and everything
// before it is kept.
std::optional<ReadJournal> readJournal(std::string_view bytes, QString *error)
{
    const auto fail = [error](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (qint64(bytes.size()) > kLargestJournal)
        return fail("too large");
    if (!bytes.starts_with(kMagic))
        return fail("not a journal");
    bytes.remove_prefix(kMagic.size());

    // One record off the front: its kind and payload, or nothing when cut short or not checking.
    const auto nextRecord = [&bytes](char &kind, std::string_view &payload) {
        // Works on a copy of the view, so bytes advances only when the record is accepted.
        Reader head(bytes);
        kind = char(head.number(1));
        const auto size = size_t(head.number(4));
        // The length is checked against what remains before it is used to slice, as substr throws
        // when its start is out of range.
        if (!head.ok() || head.rest().size() < size + kCrcSize)
            return false;
        Reader crc(head.rest().substr(size, kCrcSize));
        if (std::uint32_t(crc.number(4)) != crc32(0, bytes.substr(0, kRecordHead + size)))
            return false;
        payload = head.rest().substr(0, size);
        bytes.remove_prefix(kRecordHead + size + kCrcSize);
        return true;
    };

    char kind = 0;
    std::string_view payload;
    if (!nextRecord(kind, payload) || kind != kSnapshot)
        return fail("damaged");
    ReadJournal journal;
    Reader fields(payload);
    const char encoding = char(fields.number(1));
    journal.header.encoding = encoding == 'L' ? TextEncoding::Latin1 : TextEncoding::Utf8;
    journal.header.madeNs = qint64(fields.number(8));
    journal.header.path = QFile::decodeName(fields.field());
    journal.header.caption = QString::fromUtf8(fields.field());
    if (fields.number(1) == 1) {
        FileIdentity identity;
        identity.size = qint64(fields.number(8));
        identity.modifiedNs = qint64(fields.number(8));
        identity.hash = fields.field();
        journal.header.loadedFrom = identity;
    }
    const auto textSize = size_t(fields.number(8));
    const std::string_view text = fields.bytes(textSize);
    // One test covers all the reads above. The text must also end exactly where the payload does.
    if (!fields.ok() || !fields.rest().empty() || (encoding != 'L' && encoding != 'U'))
        return fail("damaged");

    BlockText rebuilt(text);
    // Counts the bytes from the start of the journal through the last record applied.
    journal.wholeBytes = qint64(kMagic.size() + kRecordHead + payload.size() + kCrcSize);
    while (nextRecord(kind, payload)) {
        Reader edit(payload);
        const auto at = size_t(edit.number(8));
        if (kind == kInsert && edit.ok() && at <= rebuilt.size()) {
            rebuilt.insert(at, edit.rest());
        } else if (kind == kDelete && edit.ok()) {
            const auto count = size_t(edit.number(8));
            // Comparing count with the room left after at, once at is known to be in range, avoids
            // an overflowing at + count.
            if (!edit.ok() || at > rebuilt.size() || count > rebuilt.size() - at)
                break;
            rebuilt.erase(at, count);
        } else {
            // An intact record that cannot be applied, such as a second snapshot, also stops the
            // replay, since later offsets depend on it.
            break;
        }
        ++journal.edits;
        journal.wholeBytes += qint64(kRecordHead + payload.size() + kCrcSize);
    }
    journal.text = rebuilt.take();
    // Checked once after the replay, so an edit may leave a character incomplete if a later one
    // completes it.
    if (journal.header.encoding == TextEncoding::Utf8
        && !isValidUtf8(std::string_view(journal.text.constData(), size_t(journal.text.size()))))
        return fail("damaged");
    return journal;
}

} // namespace recovery
