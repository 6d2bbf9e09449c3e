// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/textfile.h"

#include "files/replacefile.h"
#include "platform/platform.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "workspace/textarea.h"
#include "workspace/textlayout.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// The text area counts positions in int; the written file adds CR LF.
constexpr qint64 kTextCapacity = INT_MAX - 2;
// Where a read starts for a file that reports no size.
constexpr qsizetype kFirstRead = 64 * 1024;
// Read in pieces, so that a line too long to lay out is found before the rest is held.
constexpr qsizetype kPiece = 1 << 20;

// An open descriptor, closed with its scope.
class ReadFile
{
public:
    explicit ReadFile(const QString &path)
    {
        // O_NONBLOCK so that a FIFO without a writer cannot hang the open; only regular files
        // get past fstat, and for those the flag means nothing.
        const QByteArray name = QFile::encodeName(path);
        if (!name.isEmpty())
            m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat info {};
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_size = m_fd >= 0 ? qint64(info.st_size) : -1;
    }
    ~ReadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // The whole file, read to its end, or nothing when the read failed, the text would not fit or
    // one of its lines is too long to lay out without freezing the window. The reported size is
    // only where to start: files under /proc and /sys report 0.
    std::optional<QByteArray> readAll() const
    {
        if (m_size < 0 || m_size > kTextCapacity)
            return std::nullopt;
        try {
            textlayout::LineLengthCheck lines;
            // One byte more than reported, so that an ordinary file ends in one read of 0 bytes
            // without a second allocation.
            QByteArray bytes(qsizetype(m_size > 0 ? m_size + 1 : kFirstRead), Qt::Uninitialized);
            qsizetype done = 0;
            for (;;) {
                if (done == bytes.size()) {
                    if (done > kTextCapacity)
                        return std::nullopt;
                    bytes.resize(std::min(2 * done, qsizetype(kTextCapacity) + 1));
                }
                const ssize_t n = ::read(m_fd, bytes.data() + done, size_t(std::min(bytes.size() - done, kPiece)));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return std::nullopt;
                if (n == 0)
                    break;
                if (!lines.add(std::string_view(bytes.constData() + done, size_t(n))))
                    return std::nullopt;
                done += n;
            }
            if (done > kTextCapacity)
                return std::nullopt;
            bytes.truncate(done);
            return bytes;
        } catch (const std::bad_alloc &) {
            return std::nullopt;
        }
    }

private:
    int m_fd = -1;
    qint64 m_size = -1;
};

void cannotOpen(const QString &path)
{
    platform::MessageBox(QStringLiteral("Can't open file: ") + path, platform::kOkOnly);
}

} // namespace

void LoadDocument(const QString &path)
{
    ReadFile file(path);
    if (!file.isOpen()) {
        cannotOpen(path);
        return;
    }

    // A read that fails after the open counts as a failed open: an empty window captioned with
    // the path would let one Save replace the file with nothing.
    bool failed = false;
    {
        platform::WaitCursor wait;
        std::optional<QByteArray> bytes = file.readAll();
        const qint16 n = bytes ? workspace::AcquireDocSlot() : qint16(0);
        if (!bytes) {
            failed = true;
        } else if (n != 0) {
            frmNotePad *window = workspace::frame()->createDocumentWindow(n, path.toUpper());
            window->setFilePath(path);
            window->Text1->setText(*bytes);
            bytes.reset();
            const long status = window->Text1->SendScintilla(QsciScintillaBase::SCI_GETSTATUS);
            if (status != QsciScintillaBase::SC_STATUS_OK && status < QsciScintillaBase::SC_STATUS_WARN_START) {
                // The text area ran out of memory on the way in.
                window->closeApproved();
                failed = true;
            } else {
                workspace::docStates(n).modified = 0;
                window->showDocument();
            }
        }
    }
    if (failed)
        cannotOpen(path);
}

WriteResult WriteDocument(frmNotePad *document, const QString &path)
{
    const std::string_view text = document->Text1->view();
    std::optional<QString> failure;
    {
        platform::WaitCursor wait;
        failure = replaceFile(path, {text, "\r\n"});
    }
    if (failure) {
        platform::MessageBox(*failure, platform::kExclamation, platform::appTitle());
        return WriteResult::Failed;
    }
    document->setCaption(path.toUpper());
    document->setFilePath(path);
    if (const qint16 slot = workspace::slotOf(document))
        workspace::docStates(slot).modified = 0;
    return WriteResult::Written;
}

} // namespace files
