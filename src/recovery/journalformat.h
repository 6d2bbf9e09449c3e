// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/textencoding.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace recovery {

// What a document was loaded from (or last saved to), so that recovery can tell whether the file
// changed on disk since. The hash is of the file's bytes; empty until known.
struct FileIdentity
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray hash;
};

// Everything but the text that a journal needs to rebuild its document.
struct JournalHeader
{
    TextEncoding encoding = TextEncoding::Utf8;
    qint64 madeNs = 0; // when the document first changed; recovery goes in this order
    QString path;      // empty for an untitled document
    QString caption;
    std::optional<FileIdentity> loadedFrom;
};

// The hash kept in a FileIdentity.
QByteArray fileHash(std::string_view bytes, std::string_view suffix = {});

std::uint32_t crc32(std::uint32_t crc, std::string_view bytes);

// A journal file is its first record, the snapshot (header and the whole text), then edit
// records appended as they happen. Each record is a kind byte, a 32-bit length, the payload and
// a CRC-32 of all three, so that a record cut short by a kill is told from a whole one.
// The snapshot is handed out in three parts so that a large text is written without a copy.
struct SnapshotParts
{
    QByteArray head; // file magic, kind, length and the header fields
    std::string_view text;
    QByteArray tail; // the CRC
};
SnapshotParts encodeSnapshot(const JournalHeader &header, std::string_view text);
void appendInsert(std::string &records, qint64 at, std::string_view bytes);
void appendDelete(std::string &records, qint64 at, qint64 length);

// The largest journal read back; anything longer cannot be one of ours.
constexpr qint64 kLargestJournal = qint64(6) << 30;

struct ReadJournal
{
    JournalHeader header;
    QByteArray text;      // the snapshot with every whole edit record after it applied
    qint64 edits = 0;     // edit records applied
    qint64 wholeBytes = 0; // bytes up to the end of the last whole record
};

// A journal's bytes read back. Stops at the first record that is cut short or does not check,
// keeping everything before it; an unreadable snapshot is an error, told in `error`.
std::optional<ReadJournal> readJournal(std::string_view bytes, QString *error = nullptr);

} // namespace recovery
