/*
 * Picks the Qt platform before startup. A QT_QPA_PLATFORM already set is left alone. A Wayland
 * session, detected by WAYLAND_DISPLAY or XDG_SESSION_TYPE, gets "xcb;wayland", which tries XCB
 * first.
 */
#include "DisplayPlatform.h"

#include <QtGlobal>

namespace velmora {

std::optional<QByteArray> preferredPlatform(const DisplaySession& session)
{
    if (!session.chosenPlatform.isEmpty())
        return std::nullopt;
    if (session.waylandDisplay.isEmpty() && session.sessionType != "wayland")
        return std::nullopt;
    return QByteArrayLiteral("xcb;wayland");
}

void preferPlatformForPlacement()
{
    const DisplaySession session{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"),
                                 qgetenv("XDG_SESSION_TYPE")};
    if (const auto platform = preferredPlatform(session))
        qputenv("QT_QPA_PLATFORM", *platform);
}

} // namespace velmora
