// velmora-standin --config DIR/standin.conf: the local stand-in of the hosted backend.
#include "devstack/gateway/Config.h"
#include "devstack/gateway/Gateway.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>

namespace {

int usage()
{
    std::cerr << "usage: velmora-standin --config DIR/standin.conf" << std::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Only the exact form "--config PATH" is accepted; anything else prints the usage and exits
    // with 2.
    if (argc != 3 || std::strcmp(argv[1], "--config") != 0)
        return usage();
    // Threads inherit the signal mask of the thread that creates them, so blocking here before any
    // thread starts leaves these signals to sigwait alone.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked in every thread; the waiter below takes them and stops the server cleanly.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a peer that hung up fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<velmora::standin::Gateway> gateway;
    try {
        // A bad config or a failed start is reported and exits with 1 before any thread is
        // started.
        gateway = std::make_unique<velmora::standin::Gateway>(velmora::standin::loadConfig(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "velmora-standin: " << error.what() << std::endl;
        return 1;
    }
    // Waits for the first SIGINT or SIGTERM, then asks the gateway to stop.
    std::thread signalWaiter([&gateway, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        gateway->stop();
    });
    signalWaiter.detach();
    // Blocks while serving; a false result is taken to mean the port could not be bound.
    if (!gateway->listen()) {
        std::cerr << "velmora-standin: cannot listen on 127.0.0.1 (port taken?)" << std::endl;
        return 1;
    }
    return 0;
}
