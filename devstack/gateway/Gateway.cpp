/*
 * Builds the HTTP front. The constructor wires the config into the settings, a six-connection pool
 * and the three services, then registers the routes, the test controls when enabled, a pre-routing
 * check, an exception handler and a path-only logger. Every request passes beforeRouting first,
 * which enforces the API key outside the browser-facing pages and, in test mode, may apply a fault
 * before the route's handler runs. listen binds the port, announces it and blocks while serving
 * until stop.
 */
#include "devstack/gateway/Gateway.h"

#include "devstack/gateway/Crypto.h"
#include "devstack/gateway/HttpHelpers.h"
#include "devstack/gateway/JsonBody.h"
#include "devstack/gateway/LogText.h"

#include <iostream>

namespace velmora::standin {
namespace {

// The size of the PostgreSQL pool; the constructor opens every connection at once and throws if
// any of them cannot connect.
constexpr std::size_t connectionCount = 6;
// Room for bursts of new connections from parallel test runs; the kernel caps it at somaxconn.
constexpr int listenBacklog = 1024;

// Pages the browser opens cannot carry the API key.
bool isBrowserFacing(const httplib::Request& request)
{
    // Only exact method and path pairs qualify, so a trailing slash or another method still needs
    // the key.
    return (request.method == "GET" &&
            (request.path == "/auth/v1/authorize" || request.path == "/auth/v1/health")) ||
           (request.method == "POST" && request.path == "/auth/v1/authorize/choose");
}

void sendKeyError(httplib::Response& response, const char* message)
{
    sendJson(response, 401,
             nlohmann::ordered_json{{"message", message},
                                    {"hint", "Send the project's publishable key in the apikey header."}});
}

} // namespace

// Members initialize in their declared order, config_ first, so the services read the moved-in
// config_ rather than the moved-from parameter.
Gateway::Gateway(Config config)
    : config_(std::move(config)), settings_(config_), pool_(config_.pgConninfo, connectionCount),
      auth_(pool_, config_, settings_), signIn_(pool_, config_, settings_), rest_(pool_, config_)
{
    // Requests are small JSON bodies and forms; anything larger is refused before it is read.
    server_.set_payload_max_length(1024 * 1024);
    addRoutes();
    if (config_.testMode)
        addTestControls();
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return beforeRouting(request, response);
    });
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown failure";
            try {
                // Any exception a handler throws ends here and becomes a 500 JSON answer; a throw
                // that is not a std::exception is logged as unknown failure.
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                what = exception.what();
            } catch (...) {
            }
            std::cerr << "velmora-standin: request failed: " << logText(what) << std::endl;
            sendJson(response, 500,
                     nlohmann::ordered_json{{"code", "PGRST000"},
                                            {"message", "internal error of the stand-in"},
                                            {"details", nullptr},
                                            {"hint", nullptr}});
        });
    // Paths only: queries and bodies can hold codes and tokens.
    server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::cerr << "velmora-standin: " << logText(request.method) << ' ' << logText(request.path) << ' '
                  << response.status << std::endl;
    });
}

httplib::Server::HandlerResponse Gateway::beforeRouting(const httplib::Request& request,
                                                        httplib::Response& response)
{
    using Result = httplib::Server::HandlerResponse;
    // The key check runs before the fault check, so a request without a valid key never uses up a
    // fault.
    if (!isBrowserFacing(request)) {
        if (!request.has_header("apikey")) {
            sendKeyError(response, "No API key found in request");
            return Result::Handled;
        }
        // A missing key and a wrong key get different messages but the same 401.
        if (!constantTimeEquals(request.get_header_value("apikey"), config_.publishableKey)) {
            sendKeyError(response, "Invalid API key");
            return Result::Handled;
        }
    }
    // Control requests under /__standin/ are never faulted, so a test can always clear its faults;
    // they still need the API key.
    if (config_.testMode && request.path.rfind("/__standin/", 0) != 0) {
        if (const auto fault = faults_.take(request.method, request.path, request.target)) {
            // A delay-only rule is consumed here but returns false, so the request goes on to its
            // route after sleeping.
            if (applyFault(*fault, request, response))
                return Result::Handled;
        }
    }
    return Result::Unhandled;
}

void Gateway::addRoutes()
{
    server_.Get("/auth/v1/health", [](const httplib::Request&, httplib::Response& response) {
        sendJson(response, 200,
                 nlohmann::ordered_json{{"name", "velmora-standin"}, {"description", "local stand-in"}});
    });
    server_.Get("/auth/v1/authorize",
                [this](const auto& request, auto& response) { signIn_.authorize(request, response); });
    server_.Post("/auth/v1/authorize/choose",
                 [this](const auto& request, auto& response) { signIn_.choose(request, response); });
    server_.Post("/auth/v1/token",
                 [this](const auto& request, auto& response) { auth_.token(request, response); });
    server_.Get("/auth/v1/user",
                [this](const auto& request, auto& response) { auth_.user(request, response); });
    server_.Post("/auth/v1/logout",
                 [this](const auto& request, auto& response) { auth_.logout(request, response); });

    // The capture [^/]+ holds a single path segment, so rpc/name is not also caught by the table
    // routes below.
    server_.Post(R"(/rest/v1/rpc/([^/]+))", [this](const auto& request, auto& response) {
        rest_.rpc(request, response, request.matches[1]);
    });
    // One handler serves all four methods and receives the table name captured from the path.
    const auto table = [this](const httplib::Request& request, httplib::Response& response) {
        rest_.table(request, response, request.matches[1]);
    };
    server_.Get(R"(/rest/v1/([^/]+))", table);
    server_.Post(R"(/rest/v1/([^/]+))", table);
    server_.Patch(R"(/rest/v1/([^/]+))", table);
    server_.Delete(R"(/rest/v1/([^/]+))", table);
}

void Gateway::addTestControls()
{
    server_.Post("/__standin/faults", [this](const httplib::Request& request, httplib::Response& response) {
        try {
            faults_.add(faultRuleFromJson(parseJsonBody(request.body)));
            // Answers 201 with no body. A body that parseJsonBody rejects, a rule that fails
            // validation, or a field of the wrong type all land in the catch as a 400.
            response.status = 201;
        } catch (const std::exception& error) {
            sendJson(response, 400, nlohmann::ordered_json{{"message", error.what()}});
        }
    });
    server_.Delete("/__standin/faults", [this](const httplib::Request& request, httplib::Response& response) {
        // get_param_value gives an empty string for an absent parameter, so a bare DELETE clears
        // every fault.
        faults_.clear(request.get_param_value("path_prefix"), request.get_param_value("query_contains"));
        response.status = 204;
    });
    // Changes what every later sign-in and token answer gets; tests that can should prefer the
    // per-request X-Standin-Access-Token-Ttl and X-Standin-Refresh-Reuse-Interval headers.
    server_.Post("/__standin/settings", [this](const httplib::Request& request, httplib::Response& response) {
        try {
            const auto settings = parseJsonBody(request.body);
            if (!settings.is_object())
                throw std::invalid_argument("the settings are a JSON object");
            // Keys are applied one at a time, so a bad later value answers 400 after the earlier
            // keys have already taken effect; get<int> throws on a value that is not an integer.
            if (settings.contains("access_token_ttl"))
                settings_.setAccessTokenTtl(settings["access_token_ttl"].get<int>());
            if (settings.contains("refresh_reuse_interval"))
                settings_.setRefreshReuseInterval(settings["refresh_reuse_interval"].get<int>());
            if (settings.contains("auto_sign_in"))
                settings_.setAutoSignIn(settings["auto_sign_in"].get<std::string>());
            response.status = 204;
        } catch (const std::exception& error) {
            sendJson(response, 400, nlohmann::ordered_json{{"message", error.what()}});
        }
    });
}

bool Gateway::listen()
{
    // Binding happens here, before the banner, so a port held by another process makes listen
    // return false without printing the banner.
    auto socket = ListeningSocket::open(config_.listenPort, listenBacklog);
    if (!socket)
        return false;
    // devstack/devstack waits for this line: it tells that this process, not another, holds the port.
    std::cerr << "velmora-standin: listening on http://127.0.0.1:" << config_.listenPort
              << (config_.testMode ? " (test mode)" : "") << std::endl;
    // Blocks until stop(); ownership of the socket passes to the server.
    return server_.serve(std::move(*socket));
}

void Gateway::stop()
{
    server_.stop();
}

} // namespace velmora::standin
