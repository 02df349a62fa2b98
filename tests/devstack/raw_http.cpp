/*
 * Opens a loopback TCP connection, writes a whole request and reads until the peer closes, all
 * under one deadline. exchangeOnce connects through connectLoopback and then parses only the
 * status code and the body from the bytes received.
 */
#include "tests/devstack/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace velmora::testing {

UniqueFd connectLoopback(quint16 port, int& error)
{
    // SOCK_CLOEXEC keeps the socket out of child processes.
    UniqueFd connection(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    error = 0;
    if (!connection.valid() ||
        ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is read right after the failing call; a socket that could not be created also ends
        // up here.
        error = errno;
        return {};
    }
    return connection;
}

RawAnswer exchangeOnce(quint16 port, const QByteArray& request, std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    RawAnswer answer;
    const UniqueFd connection = connectLoopback(port, answer.error);
    if (!connection.valid())
        return answer;
    // Waits for the socket until the deadline; false (with ETIMEDOUT) when it passed.
    const auto wait = [&](short events) {
        // Rounding up keeps a fraction of a millisecond from becoming a zero timeout. Any poll
        // result other than readiness is reported as ETIMEDOUT.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd descriptor{connection.get(), events, 0};
        if (left > 0 && ::poll(&descriptor, 1, static_cast<int>(left)) > 0)
            return true;
        answer.error = ETIMEDOUT;
        return false;
    };
    qsizetype sent = 0;
    while (sent < request.size()) {
        if (!wait(POLLOUT))
            return answer;
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, and a partial
        // send resumes at `sent`.
        const ssize_t n = ::send(connection.get(), request.constData() + sent,
                                 static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            answer.error = errno;
            return answer;
        }
        sent += n;
    }
    QByteArray received;
    char buffer[4096];
    while (true) {
        if (!wait(POLLIN))
            break;
        const ssize_t n = ::recv(connection.get(), buffer, sizeof buffer, 0);
        // Zero means the peer closed, which is the normal end. A timeout or an error also ends
        // reading, and whatever arrived so far is still parsed.
        if (n < 0)
            answer.error = errno;
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody"
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (received.startsWith("HTTP/1.") && received.size() > 12 && headEnd > 0) {
        // Bytes 9 to 11 hold the status code, so "HTTP/1.1 200 OK" gives 200. The body is returned
        // raw, with no chunked decoding.
        answer.status = received.mid(9, 3).toInt();
        answer.body = received.mid(headEnd + 4);
    }
    return answer;
}

} // namespace velmora::testing
