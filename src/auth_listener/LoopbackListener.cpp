#include "LoopbackListener.h"

#include "RedirectAnswers.h"
#include "RedirectQuery.h"
#include "UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <system_error>
#include <thread>

namespace velmora {

namespace {

using std::chrono::steady_clock;

constexpr int listenBacklog = 128;
constexpr qsizetype requestReadLimit = 4096;
// What a browser may still send after the part that was read (the rest of its headers, cookies included),
// and how long to wait for it.
constexpr qsizetype drainLimit = 256 * 1024;
constexpr std::chrono::milliseconds drainTime{1000};

QString systemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

ListenerOutcome rejected(QString text)
{
    return {ListenerOutcome::Kind::Rejected, std::move(text)};
}

// Children started while we listen (the browser among them) must not inherit the port.
int cloexecSocket()
{
#ifdef SOCK_CLOEXEC
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#endif
}

// Errno of the failure, or 0 with `listener` bound and listening.
int bindLoopback(UniqueFd& listener, quint16 port)
{
    listener.reset(cloexecSocket());
    if (!listener.valid())
        return errno;
    // Address reuse only, so that a socket in TIME_WAIT does not block the next sign-in. Never port reuse:
    // another local process could then bind beside us and catch the code.
    const int on = 1;
    if (::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return errno;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    if (::listen(listener.get(), listenBacklog) != 0)
        return errno;
    return 0;
}

bool setNonBlocking(int fd, bool nonBlocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

// One read of at most the limit; a failed or timed-out read gives nothing.
QByteArray readRequest(int connection, std::chrono::milliseconds receiveTimeout)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(receiveTimeout);
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_usec = static_cast<suseconds_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(receiveTimeout - seconds).count());
    // Without the timeout the read merely blocks longer; that is no reason to drop the connection.
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    QByteArray buffer(requestReadLimit, Qt::Uninitialized);
    ssize_t received = 0;
    do {
        received = ::recv(connection, buffer.data(), size_t(buffer.size()), 0);
    } while (received < 0 && errno == EINTR);
    buffer.truncate(received > 0 ? qsizetype(received) : 0);
    return buffer;
}

// Writes the whole answer; the outcome is decided already, so a failure changes nothing.
void writeAnswer(int connection, const QByteArray& answer)
{
    qsizetype written = 0;
    while (written < answer.size()) {
#ifdef MSG_NOSIGNAL
        constexpr int flags = MSG_NOSIGNAL; // a browser that hung up must not kill us with SIGPIPE
#else
        constexpr int flags = 0;
#endif
        const ssize_t sent =
            ::send(connection, answer.constData() + written, size_t(answer.size() - written), flags);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        written += qsizetype(sent);
    }
}

// Ends the answer and reads what the browser still sends until it closes its side, within bounds. Closing a
// socket with unread bytes makes the system reset the connection, and a browser that sees the reset may show
// it instead of the page.
void drainBeforeClose(int connection, std::chrono::milliseconds limit)
{
    ::shutdown(connection, SHUT_WR);
    const steady_clock::time_point until = steady_clock::now() + std::min(limit, drainTime);
    char buffer[4096];
    qsizetype drained = 0;
    while (drained < drainLimit) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - steady_clock::now()).count();
        if (left <= 0)
            return;
        pollfd readable{connection, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        const ssize_t received = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (received <= 0)
            return; // the browser closed its side, or the connection failed
        drained += qsizetype(received);
    }
}

void answerAndClose(int connection, const QByteArray& answer, std::chrono::milliseconds receiveTimeout)
{
    writeAnswer(connection, answer);
    drainBeforeClose(connection, receiveTimeout);
}

// The connection's verdict: a code, an error, or nothing (keep waiting).
std::optional<ListenerOutcome> serveConnection(UniqueFd connection, std::chrono::milliseconds receiveTimeout)
{
    // Accepted sockets may inherit non-blocking mode on some systems; the read is meant to block.
    setNonBlocking(connection.get(), false);
    const QString line = firstRequestLine(readRequest(connection.get(), receiveTimeout));

    if (auto code = queryParameter(line, u"code")) {
        answerAndClose(connection.get(), successAnswer(), receiveTimeout);
        return ListenerOutcome{ListenerOutcome::Kind::Code, std::move(*code)};
    }
    auto error = queryParameter(line, u"error_description");
    if (!error)
        error = queryParameter(line, u"error");
    if (error) {
        answerAndClose(connection.get(), failureAnswer(), receiveTimeout);
        return rejected(std::move(*error));
    }
    answerAndClose(connection.get(), notFoundAnswer(), receiveTimeout);
    return std::nullopt;
}

} // namespace

ListenerOutcome runLoopbackListener(const AuthCodeListener::Options& options, const std::atomic<bool>& stop)
{
    UniqueFd listener;
    if (const int error = bindLoopback(listener, options.port)) {
        return rejected(QStringLiteral("a sign-in is already waiting in the browser, or port %1 is taken: %2")
                            .arg(options.port)
                            .arg(systemErrorText(error)));
    }
    if (!setNonBlocking(listener.get(), true))
        return rejected(systemErrorText(errno));

    const steady_clock::time_point deadline = steady_clock::now() + options.deadline;
    for (;;) {
#ifdef __linux__
        const int accepted = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
#else
        const int accepted = ::accept(listener.get(), nullptr, nullptr);
#endif
        if (accepted < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                return rejected(systemErrorText(error));
            if (stop.load())
                return {ListenerOutcome::Kind::Stopped, QString()};
            if (steady_clock::now() >= deadline)
                return rejected(QStringLiteral("sign-in timed out \u2014 try again"));
            std::this_thread::sleep_for(options.pollInterval);
            continue;
        }
        UniqueFd connection(accepted);
#ifndef __linux__
        ::fcntl(connection.get(), F_SETFD, FD_CLOEXEC);
#endif
        if (auto outcome = serveConnection(std::move(connection), options.receiveTimeout))
            return std::move(*outcome);
    }
}

} // namespace velmora
