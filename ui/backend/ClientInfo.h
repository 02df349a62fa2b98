#pragma once

#include <QByteArray>

namespace velmora {

// Sent as X-Client-Info on every backend request (REST and auth); the service does not interpret it.
inline QByteArray clientInfoHeader()
{
    return QByteArrayLiteral("velmora-menubar/0.0.1; runtime=web");
}

} // namespace velmora
