#pragma once

#include "devstack/gateway/AuthService.h"
#include "devstack/gateway/Config.h"
#include "devstack/gateway/Database.h"
#include "devstack/gateway/FaultInjector.h"
#include "devstack/gateway/LiveSettings.h"
#include "devstack/gateway/RestService.h"
#include "devstack/gateway/SignInFlow.h"

#include <httplib.h>

namespace velmora::standin {

// The stand-in's HTTP front: the API key check, the routes of the auth and REST services, and in test
// mode the fault and settings controls under /__standin.
class Gateway {
public:
    explicit Gateway(Config config);

    // Serves on 127.0.0.1 until stop(); returns false when the port cannot be bound.
    bool listen();
    void stop();

private:
    void addRoutes();
    void addTestControls();
    httplib::Server::HandlerResponse beforeRouting(const httplib::Request& request,
                                                   httplib::Response& response);

    Config config_;
    LiveSettings settings_;
    ConnectionPool pool_;
    AuthService auth_;
    SignInFlow signIn_;
    RestService rest_;
    FaultInjector faults_;
    httplib::Server server_;
};

} // namespace velmora::standin
