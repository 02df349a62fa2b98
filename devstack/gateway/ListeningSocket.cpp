#include "devstack/gateway/ListeningSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace velmora::standin {

std::optional<ListeningSocket> ListeningSocket::open(int port, int backlog)
{
    ListeningSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.descriptor_ < 0)
        return std::nullopt;
    const int yes = 1;
    // Only skip TIME_WAIT. SO_REUSEPORT would let a second stand-in of the same user bind the same port
    // and take half of the first one's connections; without it a taken port fails the start.
    setsockopt(socket.descriptor_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Headers and body go out in separate writes; without this each answer waits for a delayed ACK.
    // Accepted connections inherit it.
    setsockopt(socket.descriptor_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket.descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.descriptor_, backlog) != 0)
        return std::nullopt;
    return socket;
}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{
}

ListeningSocket::~ListeningSocket()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

int ListeningSocket::release()
{
    return std::exchange(descriptor_, -1);
}

} // namespace velmora::standin
