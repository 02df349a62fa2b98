/*
 * Plays the browser against the auth listener over raw IPv4 sockets on 127.0.0.1.
 * connectToListener waits for the port and connects. exchangeUntilClosed sends the request and
 * hands the socket to readUntilClosed, which gathers bytes until end of stream, an error or the
 * ten-second receive timeout. bindBesideError probes whether a second socket could share the port.
 */
#include "LoopbackClient.h"

#include "tests/support/ListeningPorts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace velmora::testing {

int bindBesideError(quint16 port)
{
    // Both reuse options are set before bind, so the probe binds wherever the listener would let a
    // socket share its port.
    const UniqueFd rival(::socket(AF_INET, SOCK_STREAM, 0));
    const int on = 1;
    ::setsockopt(rival.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(rival.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is read in the return expression, before rival's destructor closes the socket and
    // could change it.
    return ::bind(rival.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

UniqueFd connectToListener(quint16 port)
{
    if (!waitUntilListening(port))
        qFatal("nothing listens on port %d", int(port));
    UniqueFd connection(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        qFatal("cannot connect to port %d", int(port));
    // Without this timeout, a listener that never closes would block recv forever. After ten
    // seconds recv fails and the bytes read so far are returned, with reset false.
    timeval stall{10, 0};
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &stall, sizeof stall);
    return connection;
}

ClosedConnection readUntilClosed(const UniqueFd& connection)
{
    ClosedConnection closed;
    char buffer[4096];
    for (;;) {
        const ssize_t received = ::recv(connection.get(), buffer, sizeof buffer, 0);
        // A signal that interrupts recv is not the end of the stream, so the read is retried.
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0) {
            // Zero means an orderly close. Any other failure also ends the read, and only
            // ECONNRESET counts as a reset.
            closed.reset = received < 0 && errno == ECONNRESET;
            return closed;
        }
        closed.answer.append(buffer, qsizetype(received));
    }
}

ClosedConnection exchangeUntilClosed(quint16 port, const QByteArray& request)
{
    const UniqueFd connection = connectToListener(port);
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n =
            ::send(connection.get(), request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break; // the listener may close before taking everything
        sent += qsizetype(n);
    }
    return readUntilClosed(connection);
}

QByteArray exchange(quint16 port, const QByteArray& request)
{
    return exchangeUntilClosed(port, request).answer;
}

} // namespace velmora::testing
