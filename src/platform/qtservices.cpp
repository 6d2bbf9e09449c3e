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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The launch time a startup id carries ("..._TIME1234"), the server time of the click that
// launched it (0 is the server's current time).
std::optional<uint32_t> startupTime(const QByteArray &startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const uint32_t time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? std::optional<uint32_t>(time) : std::nullopt;
}

// Asks for the window's activation as of the launch's own time, as Qt's own request does as of
// our last input: that is older than the launcher's click, and the window manager (or without one
// the X server) refuses it.
void requestX11Activation(xcb_connection_t *connection, xcb_window_t window, uint32_t time)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, time);
}

// Ends the launcher's startup notification (its busy pointer): the launch is complete, in us.
void endX11Startup(xcb_connection_t *connection, xcb_window_t window, const QByteArray &startupId)
{
    QByteArray quoted = startupId;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    QByteArray text = "remove: ID=\"" + quoted + "\"";
    text.append('\0');
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, text.constData() + at, size_t(std::min<qsizetype>(20, text.size() - at)));
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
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

void QtServices::activate(QWidget *window, const QString &activationToken)
{
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Qt hands the compositor the token it finds here when the window asks for the focus.
        if (!activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        window->activateWindow();
        return;
    }
    window->activateWindow();
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || activationToken.isEmpty())
        return;
    const QByteArray startupId = activationToken.toUtf8();
    const auto xWindow = xcb_window_t(window->winId());
    if (const std::optional<uint32_t> time = startupTime(startupId))
        requestX11Activation(connection, xWindow, *time);
    endX11Startup(connection, xWindow, startupId);
    xcb_flush(connection);
}

} // namespace platform
