#pragma once

class QWindow;

namespace velmora {

// Asks an X11 window manager to leave the window out of taskbars and pagers (Qt has no flag for it). Call
// before each show: window managers forget the request when the window is hidden. Does nothing elsewhere.
void keepOutOfTaskbarAndPager(QWindow& window);

} // namespace velmora
