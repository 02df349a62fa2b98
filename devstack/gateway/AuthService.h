/*
 * Declares AuthService, which answers the auth endpoints. It holds references to the pool,
 * configuration and live settings, which must outlive it, and keeps no other state between
 * requests.
 */
#pragma once

#include "devstack/gateway/Config.h"
#include "devstack/gateway/Database.h"
#include "devstack/gateway/LiveSettings.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace velmora::standin {

// Token exchange (PKCE code and refresh token), user lookup and logout.
class AuthService {
public:
    AuthService(ConnectionPool& pool, const Config& config, const LiveSettings& settings);

    void token(const httplib::Request& request, httplib::Response& response);
    void user(const httplib::Request& request, httplib::Response& response);
    void logout(const httplib::Request& request, httplib::Response& response);

private:
    // The identity taken from a verified access token: its sub and session_id claims, both UUID
    // text.
    struct Caller {
        std::string userId;
        std::string sessionId;
    };

    void exchangeCode(const httplib::Request& request, httplib::Response& response,
                      const nlohmann::json& body);
    void refresh(const httplib::Request& request, httplib::Response& response, const nlohmann::json& body);
    // Verifies the bearer access token; on failure answers the request and returns nothing.
    std::optional<Caller> authenticate(const httplib::Request& request, httplib::Response& response);

    // Stores a fresh token for the session and returns it in clear; it runs on the caller's
    // connection so the insert joins that connection's open transaction.
    std::string mintRefreshToken(PgConnection& connection, const std::string& sessionId,
                                 std::optional<std::string> parentId);
    std::string refreshTokenFromNonce(const std::string& nonce) const;
    nlohmann::ordered_json sessionAnswer(PgConnection& connection, const httplib::Request& request,
                                         const std::string& userId, const std::string& sessionId,
                                         const std::string& refreshToken);
    // Each returns the configured value unless test mode is on and the request carries a valid
    // override header.
    int accessTokenTtl(const httplib::Request& request) const;
    int refreshReuseInterval(const httplib::Request& request) const;

    ConnectionPool& pool_;
    const Config& config_;
    const LiveSettings& settings_;
};

} // namespace velmora::standin
