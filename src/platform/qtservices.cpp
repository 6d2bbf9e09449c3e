// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtservices.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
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

// Whether some X client holds the CLIPBOARD selection; false off X11.
bool clipboardHasX11Owner()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    static constexpr char name[] = "CLIPBOARD";
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr),
        &std::free);
    if (!atom)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

// The value of one of Qt's own options given as "-name value", "--name value" or "-name=value".
const char *qtOptionValue(int argc, char *argv[], const char *name)
{
    const size_t length = std::strlen(name);
    const char *value = nullptr;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const char *option = argv[i] + (std::strncmp(argv[i], "--", 2) == 0 ? 2 : 1);
        if (argv[i][0] != '-' || std::strncmp(option, name, length) != 0)
            continue;
        if (option[length] == '=')
            value = option + length + 1;
        else if (option[length] == '\0' && i + 1 < argc)
            value = argv[++i];
    }
    return value;
}

} // namespace

bool DisplayReachable(int argc, char *argv[])
{
    const char *platformName = qtOptionValue(argc, argv, "platform");
    const QByteArray chosen = platformName ? QByteArray(platformName) : qgetenv("QT_QPA_PLATFORM");
    // Any other platform, or a Wayland session Qt may pick, reports for itself.
    if (!chosen.isEmpty() && chosen != "xcb")
        return true;
    if (chosen.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    xcb_connection_t *connection = xcb_connect(qtOptionValue(argc, argv, "display"), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

QtServices::QtServices() = default;
QtServices::~QtServices() = default;

QWidget *dialogOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            return top;
    }
    return QApplication::activeWindow();
}

int showMessageBox(QWidget *owner, const QString &text, int style, const QString &title)
{
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon((style & kExclamation) == kExclamation ? QMessageBox::Warning : QMessageBox::NoIcon);

    const int buttons = style & 7;
    if (buttons == kYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == kYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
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
        if (buttons == kYesNoCancel)
            return kResultCancel;
        return buttons == kYesNo ? kResultNo : kResultOk;
    }
}

int QtServices::messageBox(const QString &text, int style, const QString &title)
{
    return showMessageBox(dialogOwner(), text, style, title);
}

std::optional<QString> QtServices::clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return QString();
    // Qt's X11 clipboard turns an owner that never answers (it gives up after five seconds per
    // request) into a clipboard with no formats, which reads as no text. An owner that answers
    // lists at least TARGETS, so an owner with no formats is a failed transfer. Asking for the
    // formats first also spares the two further time-outs that text() would wait through.
    if (!clipboard->ownsClipboard() && data->formats().isEmpty() && clipboardHasX11Owner())
        return std::nullopt;
    return data->text();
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
