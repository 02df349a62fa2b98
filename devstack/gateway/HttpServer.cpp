#include "devstack/gateway/HttpServer.h"

#include "devstack/gateway/RequestStream.h"
#include "devstack/gateway/WorkerPool.h"

#include <sys/socket.h>
#include <unistd.h>

namespace velmora::standin {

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
        if (!process_request(stream, last, closedByClient, nullptr) || closedByClient || stream.timedOut())
            break;
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return true;
}

} // namespace velmora::standin
