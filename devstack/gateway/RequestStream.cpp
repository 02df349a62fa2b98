/*
 * Adapts a raw socket to the HTTP library's Stream interface, adding a 4096-byte read buffer and
 * time limits. Every wait goes through waitUntil, which polls in slices of at most 100 ms so that
 * a read can give up on a stopping server. A read waits no longer than waitLimit and never past
 * the deadline set by startRequest; awaitRequest clears that deadline between requests. timedOut_
 * records that some wait ran out, and consumed_ counts the bytes handed to the reader.
 */
#include "devstack/gateway/RequestStream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora::standin {
namespace {

// How often a wait for the client looks whether the server is stopping.
constexpr auto stopCheckInterval = std::chrono::milliseconds(100);

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

// ip and port are filled only on success; on any failure they keep whatever the caller passed in.
void describeAddress(int socket, AddressOf addressOf, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (addressOf(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(),
                    service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host.data();
    port = std::atoi(service.data());
}

} // namespace

RequestStream::RequestStream(int socket, Clock::duration waitLimit, std::function<bool()> stopped)
    : socket_(socket), waitLimit_(waitLimit), stopped_(std::move(stopped))
{
}

bool RequestStream::awaitRequest(Clock::duration idle)
{
    deadline_ = Clock::time_point::max();
    // Bytes already buffered, such as a pipelined request, count as the next request having
    // arrived, with no wait.
    return begin_ < end_ || waitUntil(POLLIN, Clock::now() + idle);
}

void RequestStream::startRequest(Clock::time_point deadline)
{
    deadline_ = deadline;
}

RequestStream::Clock::time_point RequestStream::readLimit() const
{
    // With a waitLimit of 5 s and a deadline 2 s away, a read waits 2 s. With no request deadline,
    // max() leaves the full 5 s.
    return std::min(Clock::now() + waitLimit_, deadline_);
}

bool RequestStream::waitUntil(short events, Clock::time_point until) const
{
    while (true) {
        // Only reading gives up when stopping: an answer already made still goes out.
        const auto now = Clock::now();
        if (now >= until || ((events & POLLIN) != 0 && stopped_())) {
            timedOut_ = true;
            return false;
        }
        // Rounding up to whole milliseconds keeps a sub-millisecond remainder from becoming a zero
        // timeout that would spin.
        const auto wait = std::min<Clock::duration>(until - now, stopCheckInterval);
        pollfd descriptor{socket_, events, 0};
        const int ready = poll(&descriptor, 1,
                               static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        // An error or hang-up counts as ready: the read or write that follows reports it.
        if (ready > 0)
            return true;
        // EINTR loops again with a freshly computed wait. Any other poll error fails without
        // setting timedOut_.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool RequestStream::is_readable() const
{
    return begin_ < end_ || waitUntil(POLLIN, readLimit());
}

bool RequestStream::is_writable() const
{
    return waitUntil(POLLOUT, Clock::now() + waitLimit_);
}

ssize_t RequestStream::read(char* data, size_t size)
{
    if (begin_ == end_) {
        if (!waitUntil(POLLIN, readLimit()))
            return -1;
        // A caller asking for at least a whole buffer receives straight into its own memory,
        // skipping the copy.
        if (size >= buffer_.size()) {
            const ssize_t received = recv(socket_, data, size, 0);
            consumed_ += received > 0 ? static_cast<std::size_t>(received) : 0;
            return received;
        }
        const ssize_t received = recv(socket_, buffer_.data(), buffer_.size(), 0);
        // Zero (peer closed) or an error is passed up unchanged, and the buffer stays empty.
        if (received <= 0)
            return received;
        begin_ = 0;
        end_ = static_cast<std::size_t>(received);
    }
    const std::size_t count = std::min(size, end_ - begin_);
    std::memcpy(data, buffer_.data() + begin_, count);
    begin_ += count;
    consumed_ += count;
    return static_cast<ssize_t>(count);
}

bool RequestStream::skip(std::size_t count)
{
    std::array<char, 4096> scratch{};
    while (count > 0) {
        const ssize_t received = read(scratch.data(), std::min(count, scratch.size()));
        if (received <= 0)
            return false;
        count -= static_cast<std::size_t>(received);
    }
    return true;
}

ssize_t RequestStream::write(const char* data, size_t size)
{
    if (!is_writable())
        return -1;
    return send(socket_, data, size, MSG_NOSIGNAL);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    describeAddress(socket_, getpeername, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    describeAddress(socket_, getsockname, ip, port);
}

} // namespace velmora::standin
