#pragma once

#include "src/auth_listener/UniqueFd.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>

namespace velmora::testing {

// Plain sockets to a stand-in on 127.0.0.1, for what an HTTP client library hides: exact bytes on the
// wire, connections held open on purpose, and whether a connection was refused or reset.

// A connected socket, or an invalid one with the errno of the failure in `error`.
UniqueFd connectLoopback(quint16 port, int& error);

struct RawAnswer {
    int status = 0; // 0: no answer
    int error = 0;  // errno of the first failure (connect, send, receive; ETIMEDOUT past the limit)
    QByteArray body;
};

// Sends `request` on a new connection and reads until the stand-in closes it, for at most `limit` in all.
// The request should ask for "Connection: close".
RawAnswer exchangeOnce(quint16 port, const QByteArray& request, std::chrono::milliseconds limit);

} // namespace velmora::testing
