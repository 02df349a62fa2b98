#pragma once

#include "src/auth_listener/UniqueFd.h"

#include <QByteArray>
#include <QtGlobal>

namespace velmora::testing {

// Tries to bind another socket to 127.0.0.1:port with address and port reuse, as a process racing for the
// code would; returns the errno of the bind, 0 when it succeeded.
int bindBesideError(quint16 port);

// Plays the browser: waits for the listener, connects and returns the connected socket.
UniqueFd connectToListener(quint16 port);

// What came before the peer closed, a reset or a ten-second stall, and whether it was a reset.
struct ClosedConnection {
    QByteArray answer;
    bool reset = false;
};

// Reads until the peer closes.
ClosedConnection readUntilClosed(const UniqueFd& connection);

// Connects, sends the request in one piece and reads until the listener closes.
ClosedConnection exchangeUntilClosed(quint16 port, const QByteArray& request);
// The same, for the answer alone.
QByteArray exchange(quint16 port, const QByteArray& request);

} // namespace velmora::testing
