// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/textfile.h"

#include "platform/platform.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "workspace/textarea.h"
#include "workspace/textlayout.h"

#include <QFile>
#include <QSaveFile>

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

    // The whole file as it was when opened, or nothing when the read failed, came up short or
    // would not fit.
    std::optional<QByteArray> readAll() const
    {
        if (m_size < 0 || m_size > kTextCapacity)
            return std::nullopt;
        try {
            QByteArray bytes(qsizetype(m_size), Qt::Uninitialized);
            qint64 done = 0;
            while (done < m_size) {
                const ssize_t n = ::read(m_fd, bytes.data() + done, size_t(m_size - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return std::nullopt;
                done += n;
            }
            return bytes;
        } catch (const std::bad_alloc &) {
            return std::nullopt;
        }
    }

private:
    int m_fd = -1;
    qint64 m_size = -1;
};

// Short writes are retried, so that a full disk ends in the write that reports why.
bool writeAll(QSaveFile &file, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = file.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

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
        // A line too long to lay out would freeze the window.
        std::optional<QByteArray> bytes = textlayout::fileFits(path) ? file.readAll() : std::nullopt;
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

void WriteDocument(frmNotePad *document, const QString &path)
{
    // Written beside the old file and renamed over it, so a failure leaves the old bytes; a
    // symbolic link is followed and its target replaced.
    QSaveFile file(path);
    // Unbuffered, so that a failing write reports its own error rather than a later flush.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const std::string_view text = document->Text1->view();
    QString reason;
    {
        platform::WaitCursor wait;
        ok = ok && writeAll(file, text.data(), qint64(text.size()));
        ok = ok && writeAll(file, "\r\n", 2);
        ok = ok && file.flush();
        ok = ok && file.commit();
        if (!ok) {
            // Taken before the temporary file is dropped, which would put its own text there.
            reason = file.errorString();
            if (file.isOpen())
                file.cancelWriting();
        }
    }
    if (!ok) {
        if (reason.isEmpty())
            reason = QStringLiteral("Unknown error");
        platform::MessageBox(reason, platform::kExclamation, platform::appTitle());
        return;
    }
    document->setCaption(path.toUpper());
    document->setFilePath(path);
    if (const qint16 slot = workspace::slotOf(document))
        workspace::docStates(slot).modified = 0;
}

} // namespace files
