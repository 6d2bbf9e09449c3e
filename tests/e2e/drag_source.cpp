// SPDX-License-Identifier: GPL-3.0-or-later
// Drags text from another program onto a point of the screen, as a drag with the mouse in some
// other program would, through the X drag-and-drop protocol:
//
//     drag_source X Y TEXT [WINDOW]
//
// X and Y are root coordinates; the target is the window there that takes drops (or WINDOW, an X
// window id). TEXT's bytes are offered as UTF-8 text. Prints what it does, one line each: "target
// ID", "status accepted", "request TARGET" for each request for the data, "finished".
// Exit status: 0 the target took the drop, 1 no display, 2 bad arguments, 3 no window there takes
// drops, 4 the target refused the drag, 5 the target refused the drop, 6 the target stopped
// answering (10 s).
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum Status { kDropped = 0, kNoDisplay = 1, kUsage = 2, kNoTarget = 3, kDragRefused = 4, kDropRefused = 5, kTimedOut = 6 };

// The newest protocol version this source speaks.
constexpr uint32_t kVersion = 5;
constexpr auto kPatience = std::chrono::seconds(10);

template<typename Reply>
using Reply_ = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t *connection = nullptr;

xcb_atom_t atom(const char *name)
{
    const Reply_<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

std::string atomName(xcb_atom_t atom)
{
    const Reply_<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr), &std::free);
    if (!reply)
        return "?";
    return std::string(xcb_get_atom_name_name(reply.get()), size_t(xcb_get_atom_name_name_length(reply.get())));
}

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The protocol version a window takes drops with, 0 when it takes none.
uint32_t awareVersion(xcb_window_t window, xcb_atom_t xdndAware)
{
    const Reply_<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, xdndAware, XCB_ATOM_ATOM, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

// The innermost window at the point that takes drops: the protocol goes to a top-level window,
// which finds its own child.
xcb_window_t windowAt(xcb_window_t root, int16_t x, int16_t y, xcb_atom_t xdndAware)
{
    xcb_window_t window = root;
    for (;;) {
        const Reply_<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, root, window, x, y), nullptr),
            &std::free);
        if (!reply || reply->child == XCB_NONE)
            return XCB_NONE;
        window = reply->child;
        if (awareVersion(window, xdndAware) != 0)
            return window;
    }
}

void sendMessage(xcb_window_t to, xcb_atom_t type, const uint32_t (&data)[5])
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    std::memcpy(message.data.data32, data, sizeof data);
    xcb_send_event(connection, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// The next event, or nullptr once the deadline has passed.
xcb_generic_event_t *nextEvent(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            return event;
        if (xcb_connection_has_error(connection))
            return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd descriptor {xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
    }
}

Status drag(int16_t x, int16_t y, const std::string &text, xcb_window_t window)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t xdndAware = atom("XdndAware");
    const xcb_atom_t xdndSelection = atom("XdndSelection");
    const xcb_atom_t xdndEnter = atom("XdndEnter");
    const xcb_atom_t xdndPosition = atom("XdndPosition");
    const xcb_atom_t xdndStatus = atom("XdndStatus");
    const xcb_atom_t xdndLeave = atom("XdndLeave");
    const xcb_atom_t xdndDrop = atom("XdndDrop");
    const xcb_atom_t xdndFinished = atom("XdndFinished");
    const xcb_atom_t xdndActionCopy = atom("XdndActionCopy");
    const xcb_atom_t targets = atom("TARGETS");
    // Three types fit in the enter message itself, so no XdndTypeList is needed.
    const std::vector<xcb_atom_t> offered {atom("text/plain;charset=utf-8"), atom("UTF8_STRING"), atom("text/plain")};

    const xcb_window_t target = window != XCB_NONE ? window : windowAt(screen->root, x, y, xdndAware);
    const uint32_t theirVersion = target == XCB_NONE ? 0 : awareVersion(target, xdndAware);
    if (theirVersion == 0) {
        std::fprintf(stderr, "drag_source: no window at %d,%d takes drops\n", x, y);
        return kNoTarget;
    }
    const uint32_t version = std::min(theirVersion, kVersion);
    say("target " + std::to_string(target));

    const xcb_window_t source = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // A server time for the selection and the messages: the time of a change of our own property.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, source, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 11,
                        "drag_source");
    xcb_flush(connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (time == XCB_CURRENT_TIME) {
        xcb_generic_event_t *event = nextEvent(deadline);
        if (!event)
            return kTimedOut;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        std::free(event);
    }
    xcb_set_selection_owner(connection, source, xdndSelection, time);

    sendMessage(target, xdndEnter, {source, version << 24, offered[0], offered[1], offered[2]});
    const auto rootPoint = uint32_t(uint16_t(x)) << 16 | uint16_t(y);
    sendMessage(target, xdndPosition, {source, 0, rootPoint, time, xdndActionCopy});

    bool dropped = false;
    for (;;) {
        xcb_generic_event_t *event = nextEvent(std::chrono::steady_clock::now() + kPatience);
        if (!event) {
            std::fprintf(stderr, "drag_source: the target stopped answering\n");
            return kTimedOut;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            const uint32_t *data = message->data.data32;
            if (message->type == xdndStatus && data[0] == target && !dropped) {
                if (!(data[1] & 1)) {
                    std::free(event);
                    sendMessage(target, xdndLeave, {source, 0, 0, 0, 0});
                    std::fprintf(stderr, "drag_source: the target refused the drag\n");
                    return kDragRefused;
                }
                say("status accepted");
                dropped = true;
                sendMessage(target, xdndDrop, {source, 0, time, 0, 0});
            } else if (message->type == xdndFinished && data[0] == target) {
                // Before version 5 a finished drop says nothing of its outcome.
                const bool taken = version < 5 || (data[1] & 1);
                std::free(event);
                say("finished");
                return taken ? kDropped : kDropRefused;
            }
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            say("request " + atomName(request->target));
            // An old requestor names no property: the answer then goes into the target's name.
            const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
            xcb_selection_notify_event_t notify {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = XCB_NONE; // refused, unless answered below
            if (request->selection == xdndSelection && request->target == targets) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(offered.size()), offered.data());
                notify.property = property;
            } else if (request->selection == xdndSelection
                       && std::find(offered.begin(), offered.end(), request->target) != offered.end()) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                                    uint32_t(text.size()), text.data());
                notify.property = property;
            }
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
            xcb_flush(connection);
        }
        std::free(event);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: drag_source X Y TEXT [WINDOW]\n");
        return kUsage;
    }
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "drag_source: cannot open the display\n");
        return kNoDisplay;
    }
    const Status status = drag(int16_t(std::atoi(argv[1])), int16_t(std::atoi(argv[2])), argv[3],
                               argc == 5 ? xcb_window_t(std::strtoul(argv[4], nullptr, 0)) : xcb_window_t(XCB_NONE));
    xcb_disconnect(connection);
    return status;
}
