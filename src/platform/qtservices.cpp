// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtservices.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Callers break lines with LF, CR, CR LF or LF CR (the close prompt); each pair is one break.
QString displayText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r')) {
            shown.append(ch);
            continue;
        }
        shown.append(QLatin1Char('\n'));
        if (i + 1 < text.size() && text.at(i + 1) != ch
            && (text.at(i + 1) == QLatin1Char('\n') || text.at(i + 1) == QLatin1Char('\r')))
            ++i;
    }
    return shown;
}

template<typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Whether some X client holds the CLIPBOARD (or the PRIMARY) selection; false off X11.
bool clipboardHasX11Owner(QClipboard::Mode mode)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    xcb_atom_t selection = XCB_ATOM_PRIMARY;
    if (mode == QClipboard::Clipboard) {
        static constexpr char name[] = "CLIPBOARD";
        const XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr),
            &std::free);
        if (!atom)
            return false;
        selection = atom->atom;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

} // namespace

QtServices::QtServices() = default;
QtServices::~QtServices() = default;

int QtServices::messageBox(const QString &text, int style, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon((style & kExclamation) == kExclamation ? QMessageBox::Warning : QMessageBox::NoIcon);

    if ((style & 7) == kYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }

    switch (box.exec()) {
    case QMessageBox::Yes:
        return kResultYes;
    case QMessageBox::No:
        return kResultNo;
    case QMessageBox::Cancel:
        return kResultCancel;
    default:
        return (style & 7) == kYesNoCancel ? kResultCancel : kResultOk;
    }
}

namespace {

std::optional<QString> textOf(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData(mode);
    if (!data)
        return QString();
    // Qt's X11 clipboard turns an owner that never answers (it gives up after five seconds per
    // request) into a clipboard with no formats, which reads as no text. An owner that answers
    // lists at least TARGETS, so an owner with no formats is a failed transfer. Asking for the
    // formats first also spares the two further time-outs that text() would wait through.
    const bool owned = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (!owned && data->formats().isEmpty() && clipboardHasX11Owner(mode))
        return std::nullopt;
    return data->text();
}

} // namespace

std::optional<QString> QtServices::clipboardText()
{
    return textOf(QClipboard::Clipboard);
}

std::optional<QString> QtServices::selectionText()
{
    // Off X11 there may be no primary selection: it reads as empty.
    if (!QGuiApplication::clipboard()->supportsSelection())
        return QString();
    return textOf(QClipboard::Selection);
}

void QtServices::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QStringList QtServices::displayFonts()
{
    return QFontDatabase::families();
}

void QtServices::setWaitCursor(bool wait)
{
    // Nested guards share one override so the pointer comes back only with the outermost.
    if (wait) {
        if (m_waitDepth++ == 0)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0 && --m_waitDepth == 0) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void QtServices::bringToFront(QWidget *window)
{
    if (window)
        window->raise();
}

} // namespace platform
