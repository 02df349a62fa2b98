#pragma once

#include <optional>

namespace velmora::standin {

// A TCP socket bound to 127.0.0.1 and listening with a backlog of our choosing, closed unless handed over.
class ListeningSocket {
public:
    // Empty when the port cannot be bound (taken by another process).
    static std::optional<ListeningSocket> open(int port, int backlog);

    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&&) = delete;
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    ~ListeningSocket();

    // The descriptor, which the caller now owns.
    int release();

private:
    explicit ListeningSocket(int descriptor) : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

} // namespace velmora::standin
