#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <functional>

namespace velmora::standin {

// One client connection as the HTTP library reads and writes it, with time limits of our own: each wait
// for the client is bounded, and a whole request (headers and body) must arrive by its deadline, however
// slowly the client trickles it in.
class RequestStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // `stopped` is asked between short waits, so that a stopping server does not wait out a client.
    RequestStream(int socket, Clock::duration waitLimit, std::function<bool()> stopped);

    // Waits up to `idle` for the first byte of the next request (or the end of the connection).
    bool awaitRequest(Clock::duration idle);
    // Every read from now on must be done by `deadline`.
    void startRequest(Clock::time_point deadline);
    // Whether a wait for the client ran out (or the server stopped): the connection is not worth keeping.
    bool timedOut() const { return timedOut_; }
    // Bytes handed out by read() so far.
    std::size_t consumed() const { return consumed_; }
    // Reads `count` bytes and drops them; false when they do not come in time.
    bool skip(std::size_t count);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    bool waitUntil(short events, Clock::time_point until) const;
    Clock::time_point readLimit() const;

    int socket_;
    Clock::duration waitLimit_;
    std::function<bool()> stopped_;
    Clock::time_point deadline_ = Clock::time_point::max();
    mutable bool timedOut_ = false;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t consumed_ = 0;
};

} // namespace velmora::standin
