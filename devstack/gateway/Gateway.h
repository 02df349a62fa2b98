#pragma once

#include "devstack/gateway/AuthService.h"
#include "devstack/gateway/Config.h"
#include "devstack/gateway/Database.h"
#include "devstack/gateway/FaultInjector.h"
#include "devstack/gateway/HttpServer.h"
#include "devstack/gateway/LiveSettings.h"
#include "devstack/gateway/RestService.h"
#include "devstack/gateway/SignInFlow.h"

#include <httplib.h>

namespace velmora::standin {

// The stand-in's HTTP front: the API key check, the routes of the auth and REST services, and in test
// mode the controls under /__standin (absent otherwise):
//   POST /__standin/faults {"method","path_prefix","query_contains","count","status","retry_after",
//        "delay_ms","drop"}: the next `count` matching requests are delayed, answered with `status`, or
//        dropped unanswered;
//   DELETE /__standin/faults[?path_prefix=P[&query_contains=Q]]  removes every fault (or those made for P
//        and Q);
//   POST /__standin/settings {"access_token_ttl","refresh_reuse_interval","auto_sign_in"} (each optional).
// Test mode also honours per request: X-Standin-Access-Token-Ttl and X-Standin-Refresh-Reuse-Interval on
// /auth/v1/token, and auto_sign_in=<email> on /auth/v1/authorize.
// Only the browser-facing pages (/auth/v1/authorize, its form post) and /auth/v1/health go without the
// apikey header.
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
    HttpServer server_;
};

} // namespace velmora::standin
