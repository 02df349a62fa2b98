/*
 * Marks an X11 window as skip-taskbar and skip-pager by writing its _NET_WM_STATE property
 * directly over Qt's XCB connection; without XCB, or when not running on X11, the call does
 * nothing.
 */
#include "X11WindowHints.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef VELMORA_HAVE_XCB
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#endif

namespace velmora {

#ifdef VELMORA_HAVE_XCB

namespace {

// Blocks until the server replies; with only_if_exists set to 0 the atom is created if missing,
// and any error yields XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void keepOutOfTaskbarAndPager(QWindow& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // A window that is already mapped is skipped: a client may write _NET_WM_STATE itself only
    // while the window is unmapped, so the call must come before show.
    if (!x11 || !x11->connection() || window.isVisible())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skip{internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                         internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE)
        return;
    // Qt adds its own states to what the property holds when it maps the window.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), state,
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(skip.size()), skip.data());
    // Sends the request now, ahead of the map.
    xcb_flush(connection);
}

#else

void keepOutOfTaskbarAndPager(QWindow&) {}

#endif

} // namespace velmora
