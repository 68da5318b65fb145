#include "KeyboardFocus.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

template <typename T>
struct ReplyFree {
    void operator()(T* reply) const { std::free(reply); }
};

} // namespace

KeyboardFocus keyboardFocusOf(const QWidget* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb") || !window->internalWinId())
        return KeyboardFocus::Unknown;
    const xcb_window_t target = xcb_window_t(window->internalWinId());
    // A connection of its own (on the display Qt opened): asked seldom, and
    // Qt's own connection is not reachable through its public interface.
    const QByteArray display = qgetenv("DISPLAY");
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return KeyboardFocus::Unknown;
    xcb_connection_t* c = connection.get();
    std::unique_ptr<xcb_get_input_focus_reply_t, ReplyFree<xcb_get_input_focus_reply_t>> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return KeyboardFocus::Unknown;
    // No focus, or focus following the pointer: the keys go to no one
    // window in particular.
    if (focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return KeyboardFocus::Unknown;
    // Up from the focus window to the root; a window manager's frame lies
    // above the window, so it is never taken for it.
    xcb_window_t w = focus->focus;
    for (int depth = 0; depth < 64 && w != XCB_NONE; ++depth) {
        if (w == target)
            return KeyboardFocus::InWindow;
        std::unique_ptr<xcb_query_tree_reply_t, ReplyFree<xcb_query_tree_reply_t>> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return KeyboardFocus::Unknown;
        if (tree->parent == XCB_NONE || w == tree->root)
            break;
        w = tree->parent;
    }
    return KeyboardFocus::Elsewhere;
}
