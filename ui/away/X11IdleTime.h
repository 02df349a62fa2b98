#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

// Time since the last input as the X server's screen saver extension counts it, on a connection of its
// own to the display in DISPLAY. Nothing where there is no X server, no such extension, or when the
// program was built without it.
class X11IdleTime {
public:
    X11IdleTime();
    ~X11IdleTime();
    X11IdleTime(const X11IdleTime&) = delete;
    X11IdleTime& operator=(const X11IdleTime&) = delete;

    std::optional<qint64> idleMs();

private:
    void* m_display = nullptr;
    bool m_tried = false;
};

} // namespace velmora
