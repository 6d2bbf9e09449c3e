// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the X CLIPBOARD selection and never answers a request for it, like a program that hangs
// while it holds the clipboard. Prints "owner" once it holds the selection and "request TARGET"
// for every request it leaves unanswered, then runs until it is ended.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// libxcb hands out replies from malloc, so free must release them. The deleter is a plain function
// pointer, so each holder has to be given &std::free when it is built.
template<typename Reply>
using Reply_ = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const Reply_<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    // No reply means the request failed; XCB_NONE then stands for "no atom".
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

std::string atomName(xcb_connection_t *connection, xcb_atom_t atom)
{
    const Reply_<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr), &std::free);
    if (!reply)
        return "?";
    // The name in the reply has no terminating zero, so its length must come from the reply.
    return std::string(xcb_get_atom_name_name(reply.get()), size_t(xcb_get_atom_name_name_length(reply.get())));
}

} // namespace

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error state is what to test.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "silent_owner: cannot open the display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // A selection is owned by a window. This one is never mapped, and its event mask is empty
    // because selection requests reach the owner without one.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = internAtom(connection, "CLIPBOARD");
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);

    // Taking the selection brings no reply, so the owner is asked for afterwards. The server
    // handles both requests in order, and waiting for this answer also sends the earlier ones out.
    const Reply_<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr),
        &std::free);
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "silent_owner: did not get the clipboard\n");
        return 1;
    }
    std::printf("owner\n");
    // Without the flush a reader on a pipe would not see the line until the buffer filled.
    std::fflush(stdout);

    // A null event means the connection broke, the one way out of this loop.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        // The top bit only marks events another client sent, so it is masked off before the
        // comparison.
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            std::printf("request %s\n", atomName(connection, request->target).c_str());
            std::fflush(stdout);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
