// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/textfile.h"

#include "recovery/recovery.h"
#include "platform/platform.h"
#include "storage/regularfile.h"
#include "storage/replacefile.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"
#include "text/textlayout.h"
#include "text/textloader.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// The text area counts positions in int; the written file may add CR LF.
constexpr qint64 kTextCapacity = INT_MAX - 2;
// Where a read starts for a file that reports no size.
constexpr size_t kFirstRead = 64 * 1024;
// Read in pieces, each checked for lines too long to lay out as it comes.
constexpr size_t kPiece = 1 << 20;

// Pages of its own for a file's bytes while they are read and put in. A block of the heap, once
// freed, stays resident for the next allocation, so a small file's buffer would stay in the
// process beside the text it was copied into; unmapped, the pages go back at once.
class ReadBuffer
{
public:
    ReadBuffer() = default;
    ~ReadBuffer()
    {
        if (m_data)
            ::munmap(m_data, m_capacity);
    }
    ReadBuffer(ReadBuffer &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_capacity(std::exchange(other.m_capacity, 0))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    ReadBuffer(const ReadBuffer &) = delete;
    ReadBuffer &operator=(const ReadBuffer &) = delete;
    ReadBuffer &operator=(ReadBuffer &&) = delete;

    // Room for at least capacity bytes, the bytes held so far kept; false when there is no memory.
    bool reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        const auto page = size_t(::sysconf(_SC_PAGESIZE));
        capacity = (capacity + page - 1) / page * page;
        void *data = m_data ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                            : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            return false;
        m_data = static_cast<char *>(data);
        m_capacity = capacity;
        return true;
    }

    char *data() { return m_data; }
    size_t capacity() const { return m_capacity; }
    size_t size() const { return m_size; }
    void setSize(size_t size) { m_size = size; }

    // The bytes held, without a copy: valid while the buffer lives.
    QByteArray bytes() const { return QByteArray::fromRawData(m_data, qsizetype(m_size)); }

private:
    char *m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// An open descriptor, closed with its scope.
class ReadFile
{
public:
    explicit ReadFile(const QString &path)
        : m_file(path)
    {
        if (!m_file.isOpen())
            return;
        const struct stat &info = m_file.info();
        m_identity = workspace::FileIdentity{info.st_dev, info.st_ino, {}};
        // A save checks what the path itself names: the link, when it is one and leads here.
        struct stat led {};
        const std::optional<workspace::FileIdentity> entry = storage::pathIdentity(path);
        if (entry && !entry->linkText.isEmpty() && ::stat(QFile::encodeName(path).constData(), &led) == 0
            && led.st_dev == info.st_dev && led.st_ino == info.st_ino)
            m_identity = *entry;
    }

    bool isOpen() const { return m_file.isOpen(); }
    workspace::FileIdentity identity() const { return m_identity; }

    // The size the file reports, or -1 when it is not open or too large to hold. It is only where
    // a read starts: files under /proc and /sys report 0.
    qint64 reportedSize() const
    {
        const qint64 size = m_file.isOpen() ? qint64(m_file.info().st_size) : -1;
        return size > kTextCapacity ? -1 : size;
    }

    // The whole file, read to its end, or nothing when the read failed or the text would not fit;
    // `longLined` tells whether one of its lines is too long to lay out without freezing the
    // window.
    std::optional<ReadBuffer> readAll(bool *longLined) const
    {
        const qint64 size = reportedSize();
        ReadBuffer buffer;
        // One byte more than reported, so that an ordinary file ends in one read of 0 bytes
        // without a second allocation.
        if (size < 0 || !buffer.reserve(size > 0 ? size_t(size) + 1 : kFirstRead))
            return std::nullopt;
        const auto room = [&buffer](size_t done) {
            if (done == buffer.capacity() && !buffer.reserve(std::min(2 * done, size_t(kTextCapacity) + 1)))
                return std::span<char>();
            return std::span<char>(buffer.data() + done, std::min(buffer.capacity() - done, kPiece));
        };
        const auto took = [&buffer](std::string_view piece) {
            buffer.setSize(buffer.size() + piece.size());
            return true;
        };
        if (!readPieces(room, took, longLined))
            return std::nullopt;
        return buffer;
    }

    // Whether the file's first line is too long to lay out, looking at no more of it than that;
    // the next read still starts at the beginning.
    bool startsLongLined() const
    {
        const size_t reach = size_t(textlayout::kLongestLine) + 1;
        const std::unique_ptr<char[]> start(new char[reach]);
        size_t done = 0;
        while (done < reach) {
            const ssize_t n = m_file.readAt(start.get() + done, reach - done, off_t(done));
            if (n <= 0)
                break;
            done += size_t(n);
        }
        return !textlayout::LineLengthCheck().add(std::string_view(start.get(), done));
    }

    // The same read, each piece handed to the loader as it comes: nothing when the read failed,
    // the text would not fit, the loader had no memory, or `stop` was set; nothing as well for a
    // line too long to lay out, since the loader cannot put display breaks in.
    std::optional<TextLoader> readInto(TextLoader loader, const std::atomic<bool> &stop) const
    {
        const std::unique_ptr<char[]> piece(new char[kPiece]);
        bool longLined = false;
        const auto took = [&](std::string_view bytes) { return !longLined && !stop && loader.add(bytes); };
        if (!readPieces([&piece](size_t) { return std::span<char>(piece.get(), kPiece); }, took, &longLined))
            return std::nullopt;
        return loader;
    }

private:
    // Reads to the end, each piece into the room given for the bytes done so far and then handed
    // on; false when the room could not be made, a read failed, the text grew past the capacity
    // or a piece was not taken. `longLined` is set before the piece with a line too long to lay
    // out is handed on.
    template <typename Room, typename Took>
    bool readPieces(const Room &room, const Took &took, bool *longLined) const
    {
        *longLined = false;
        textlayout::LineLengthCheck lines;
        size_t done = 0;
        for (;;) {
            const std::span<char> into = room(done);
            if (into.empty())
                return false;
            const ssize_t n = m_file.read(into.data(), into.size());
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            const std::string_view piece(into.data(), size_t(n));
            if (!*longLined && !lines.add(piece))
                *longLined = true;
            done += size_t(n);
            if (done > size_t(kTextCapacity) || !took(piece))
                return false;
        }
    }

    storage::RegularFile m_file;
    workspace::FileIdentity m_identity;
};

// Whether a long-lined text of this size still fits with its display breaks: one at most every
// run less the three bytes a break moves back to a character's start.
bool breaksFit(size_t size)
{
    return size + size / size_t(DisplayBreaks::kRun - 3) + 1 <= size_t(kTextCapacity);
}

Outcome<frmNotePad *> cannotOpen(const QString &path)
{
    const QString message = QStringLiteral("Can't open file: ") + path;
    platform::MessageBox(message, platform::kOkOnly);
    return Outcome<frmNotePad *>::failed(message);
}

void shownReadOnly(const QString &path)
{
    platform::MessageBox(path + QStringLiteral(" has lines longer than 256 KiB. It is shown read-only, broken for "
                                               "display only; its bytes are kept."),
                         platform::kOkOnly);
}

// A file read ahead on a thread of its own (PreloadDocument), until LoadDocument takes it.
struct Preload
{
    QString path;
    std::unique_ptr<ReadFile> file;
    std::atomic<bool> stop = false;
    std::future<std::optional<TextLoader>> text;

    // The read ends at its next piece, and the future waits for it before the file closes.
    ~Preload() { stop = true; }
};

std::unique_ptr<Preload> &preload()
{
    static std::unique_ptr<Preload> state;
    return state;
}

struct Preloaded
{
    std::unique_ptr<ReadFile> file;
    TextLoader text;
};

// The text read ahead for this path, once its read has ended; nothing when none was, or when it
// did not succeed, and the file is then read as if it had not been.
std::optional<Preloaded> takePreload(const QString &path)
{
    if (!preload() || preload()->path != path)
        return std::nullopt;
    const std::unique_ptr<Preload> taken = std::move(preload());
    std::optional<TextLoader> text;
    {
        platform::WaitCursor wait;
        text = taken->text.get();
    }
    if (!text)
        return std::nullopt;
    return Preloaded{std::move(taken->file), std::move(*text)};
}

} // namespace

void PreloadDocument(const QString &path)
{
    DropPreload();
    // Short of memory or of a thread, nothing is read ahead: LoadDocument reads the file itself,
    // or tells that it cannot.
    try {
        auto file = std::make_unique<ReadFile>(path);
        // A file that reports no size is read as LoadDocument reads it: the loader's room is made
        // for the size reported. A long-lined file goes in with display breaks, which the loader
        // cannot put in: where its first line says so, no buffer is made for it that would go unused.
        const qint64 size = file->reportedSize();
        if (size <= 0 || file->startsLongLined())
            return;
        std::optional<TextLoader> loader = TextLoader::make(size);
        if (!loader)
            return;
        auto state = std::make_unique<Preload>();
        state->path = path;
        state->file = std::move(file);
        state->text = std::async(std::launch::async,
                                 [file = state->file.get(), &stop = state->stop, loader = std::move(*loader)]() mutable {
                                     try {
                                         return file->readInto(std::move(loader), stop);
                                     } catch (const std::bad_alloc &) {
                                         return std::optional<TextLoader>();
                                     }
                                 });
        preload() = std::move(state);
    } catch (const std::bad_alloc &) {
    } catch (const std::system_error &) {
    }
}

void DropPreload()
{
    preload().reset();
}

Outcome<frmNotePad *> LoadDocument(const QString &path)
{
    std::optional<Preloaded> preloaded = takePreload(path);
    const std::unique_ptr<ReadFile> file = preloaded ? std::move(preloaded->file) : std::make_unique<ReadFile>(path);
    if (!file->isOpen())
        return cannotOpen(path);

    // A read that fails after the open counts as a failed open: an empty window captioned with
    // the path would let one Save replace the file with nothing.
    frmNotePad *window = nullptr;
    bool longLined = false;
    bool noSlot = false;
    {
        platform::WaitCursor wait;
        std::optional<ReadBuffer> bytes = preloaded ? std::nullopt : file->readAll(&longLined);
        if (bytes && longLined && !breaksFit(bytes->size()))
            bytes.reset();
        const bool read = bytes || preloaded;
        const qint16 n = read ? workspace::AcquireDocSlot() : qint16(0);
        noSlot = read && n == 0;
        if (n != 0) {
            window = workspace::frame()->createDocumentWindow(n, path.toUpper());
            window->setFilePath(path);
            window->setFileIdentity(file->identity());
            if (preloaded)
                window->Text1->setLoadedText(std::move(preloaded->text));
            else if (longLined)
                window->Text1->setLongLinedText(bytes->bytes());
            else
                window->Text1->setText(bytes->bytes());
            bytes.reset();
            preloaded.reset();
            if (window->Text1->ranOutOfMemory()) {
                // The text area ran out of memory on the way in.
                window->closeApproved();
                window = nullptr;
            } else {
                workspace::docStates(n).modified = 0;
                recovery::DocumentLoaded(window);
                window->showDocument();
            }
        }
    }
    if (noSlot)
        return Outcome<frmNotePad *>::failed(workspace::kTooManyDocuments);
    if (!window)
        return cannotOpen(path);
    if (longLined)
        shownReadOnly(path);
    return Outcome<frmNotePad *>::made(window);
}

std::string_view FinalLineBreak(std::string_view text)
{
    // A text that already ends a line keeps its bytes, so a file saved unedited matches itself.
    if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        return {};
    return "\r\n";
}

Outcome<Done> WriteDocument(frmNotePad *document, const QString &path)
{
    // The file's own bytes: a long-lined document's display breaks are left out.
    std::vector<std::string_view> parts = document->Text1->filePieces();
    const auto last = std::find_if(parts.rbegin(), parts.rend(), [](std::string_view part) { return !part.empty(); });
    parts.push_back(FinalLineBreak(last == parts.rend() ? std::string_view() : *last));
    // What the document knows of the file holds only for the path it was read from or written to.
    const std::optional<workspace::FileIdentity> known =
        path == document->filePath() ? document->fileIdentity() : std::nullopt;
    const Outcome<workspace::FileIdentity> written = [&] {
        platform::WaitCursor wait;
        return storage::replaceFile(path, parts, known);
    }();
    if (!written) {
        platform::MessageBox(written.message(), platform::kExclamation, platform::appTitle());
        return Outcome<Done>::failed(written.message());
    }
    document->setCaption(path.toUpper());
    document->setFilePath(path);
    document->setFileIdentity(written.value());
    if (const qint16 slot = workspace::slotOf(document))
        workspace::docStates(slot).modified = 0;
    recovery::DocumentSaved(document, parts.back());
    return Outcome<Done>::made({});
}

} // namespace files
