#pragma once

#include <QByteArray>

#include <optional>

namespace velmora {

// What the session says about its display.
struct DisplaySession {
    QByteArray chosenPlatform; // QT_QPA_PLATFORM
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
};

// The Qt platform to ask for, or nothing to leave Qt's own choice. A Wayland window cannot place itself, so
// under Wayland the popover goes through XWayland, where it can be put next to the tray icon; without
// XWayland Qt falls back to native Wayland. A platform the user chose stays.
std::optional<QByteArray> preferredPlatform(const DisplaySession& session);

// Reads the session from the environment and sets QT_QPA_PLATFORM when preferredPlatform asks; before the
// application object exists.
void preferPlatformForPlacement();

} // namespace velmora
