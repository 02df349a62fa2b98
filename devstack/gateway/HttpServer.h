#pragma once

#include "devstack/gateway/ListeningSocket.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace velmora::standin {

// Time limits that a slow or idle client cannot stretch.
struct ServingLimits {
    // For a connection to start each request.
    std::chrono::milliseconds idleLimit{5000};
    // For each wait on more of a request, or on the client taking the answer.
    std::chrono::milliseconds waitLimit{5000};
    // For a whole request (line, headers and body), from its first byte.
    std::chrono::milliseconds requestLimit{10000};
    std::size_t requestsPerConnection = 100;
    std::size_t maxWorkers = 256;
};

// The HTTP library's routing and request handling, served our way: on a socket listened on here (the
// library's own backlog of 5 drops connections under load), with a worker per open connection, and
// within ServingLimits.
class HttpServer : public httplib::Server {
public:
    explicit HttpServer(ServingLimits limits = {});

    // Serves on `socket` until stop(); false when accepting failed.
    bool serve(ListeningSocket socket);

private:
    bool process_and_close_socket(socket_t socket) override;

    ServingLimits limits_;
};

} // namespace velmora::standin
