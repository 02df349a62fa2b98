#include "devstack/gateway/HttpServer.h"

#include "devstack/gateway/RequestStream.h"
#include "devstack/gateway/WorkerPool.h"

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora::standin {
namespace {

struct RequestBody {
    std::size_t start = 0; // where it begins in the stream
    std::size_t length = 0;
    bool chunked = false;
};

} // namespace

HttpServer::HttpServer(ServingLimits limits) : limits_(limits)
{
    new_task_queue = [this] {
        return new WorkerPool(limits_.maxWorkers);
    };
    // What the answers' Keep-Alive header announces.
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits_.idleLimit).count());
    set_keep_alive_max_count(limits_.requestsPerConnection);
}

bool HttpServer::serve(ListeningSocket socket)
{
    svr_sock_ = socket.release();
    return listen_after_bind();
}

bool HttpServer::process_and_close_socket(socket_t socket)
{
    RequestStream stream(socket, limits_.waitLimit, [this] { return svr_sock_ == INVALID_SOCKET; });
    for (std::size_t served = 0; served < limits_.requestsPerConnection; ++served) {
        if (!stream.awaitRequest(limits_.idleLimit))
            break;
        stream.startRequest(RequestStream::Clock::now() + limits_.requestLimit);
        const bool last = served + 1 == limits_.requestsPerConnection;
        bool closedByClient = false;
        RequestBody body;
        const auto noteBody = [&stream, &body](httplib::Request& request) {
            body.start = stream.consumed();
            body.chunked = strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
            body.length = std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10);
        };
        if (!process_request(stream, last, closedByClient, noteBody) || closedByClient || stream.timedOut())
            break;
        // An answer made before the body was read (a missing API key, say) leaves the body on the
        // connection, where it would pass for the start of the next request.
        const std::size_t read = stream.consumed() - body.start;
        if (body.chunked ? read == 0
                         : read < body.length &&
                               (body.length - read > payload_max_length_ || !stream.skip(body.length - read)))
            break;
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return true;
}

} // namespace velmora::standin
