/*
 * Reads the idle time from the X screen saver extension. The first call opens the display and
 * keeps it only if the extension is present. That attempt is made once, so after a failure every
 * call returns nothing. Each later call allocates an info record, queries the default root window
 * and frees the record.
 */
#include "X11IdleTime.h"

#ifdef VELMORA_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace velmora {

X11IdleTime::X11IdleTime() = default;

X11IdleTime::~X11IdleTime()
{
#ifdef VELMORA_HAVE_XSS
    // m_display is held as void*, so the header needs no Xlib include; it is cast back here.
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
#endif
}

std::optional<qint64> X11IdleTime::idleMs()
{
#ifdef VELMORA_HAVE_XSS
    if (!m_tried) {
        m_tried = true;
        Display* display = XOpenDisplay(nullptr);
        int eventBase = 0;
        int errorBase = 0;
        if (display && XScreenSaverQueryExtension(display, &eventBase, &errorBase))
            m_display = display;
        else if (display)
            XCloseDisplay(display);
    }
    if (!m_display)
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<qint64> idle;
    Display* display = static_cast<Display*>(m_display);
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        idle = qint64(info->idle);
    XFree(info);
    return idle;
#else
    return std::nullopt;
#endif
}

} // namespace velmora
