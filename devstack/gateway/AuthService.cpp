/*
 * Serves the token, user and logout auth endpoints on top of a Postgres connection pool. token
 * reads the grant type from the query string and either redeems a one-time PKCE code or rotates a
 * refresh token. Both paths write rows in auth.sessions and auth.refresh_tokens and end in
 * sessionAnswer, which signs an access token with the configured JWT secret. user and logout first
 * pass authenticate, which checks the bearer token's signature, expiry and UUID claims. Refresh
 * tokens are not stored in clear: rows keep a hex digest for lookup and the nonce from which the
 * token can be derived again.
 */
#include "devstack/gateway/AuthService.h"

#include "devstack/gateway/AuthErrors.h"
#include "devstack/gateway/Crypto.h"
#include "devstack/gateway/HttpHelpers.h"
#include "devstack/gateway/JsonBody.h"
#include "devstack/gateway/Jwt.h"
#include "devstack/gateway/UserJson.h"

#include <charconv>

namespace velmora::standin {
namespace {

// Seconds a PKCE code stays redeemable after issue; an age of exactly 300.0 is still accepted.
constexpr int codeLifetimeSeconds = 300;

// Test-mode requests may carry their own token lifetimes, so that expiry tests neither wait nor
// change what other clients of the same stand-in get.
std::optional<int> testOverride(const httplib::Request& request, const char* header)
{
    // A missing header gives an empty string and nullopt; the whole value must be a decimal int,
    // so "30s" or " 30" give nullopt and the caller falls back to the live setting.
    const std::string value = request.get_header_value(header);
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

bool isVerifierText(const std::string& verifier)
{
    // Only lengths 43 to 128 made of letters, digits and - . _ ~ pass; a 42-character verifier is
    // rejected even if it hashes to the stored challenge.
    if (verifier.size() < 43 || verifier.size() > 128)
        return false;
    for (const char c : verifier) {
        const bool unreserved =
            std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
        if (!unreserved)
            return false;
    }
    return true;
}

std::string textMember(const nlohmann::json& body, const char* name)
{
    // A non-object body, an absent member or a non-string member all give an empty string, which
    // callers treat as a missing field.
    if (!body.is_object() || !body.contains(name) || !body[name].is_string())
        return {};
    return body[name].get<std::string>();
}

} // namespace

AuthService::AuthService(ConnectionPool& pool, const Config& config, const LiveSettings& settings)
    : pool_(pool), config_(config), settings_(settings)
{
}

int AuthService::accessTokenTtl(const httplib::Request& request) const
{
    // Outside test mode the header is ignored and the live setting always applies.
    if (config_.testMode) {
        if (const auto ttl = testOverride(request, "X-Standin-Access-Token-Ttl"))
            return *ttl;
    }
    return settings_.accessTokenTtl();
}

int AuthService::refreshReuseInterval(const httplib::Request& request) const
{
    if (config_.testMode) {
        if (const auto interval = testOverride(request, "X-Standin-Refresh-Reuse-Interval"))
            return *interval;
    }
    return settings_.refreshReuseInterval();
}

void AuthService::token(const httplib::Request& request, httplib::Response& response)
{
    const std::string grantType = request.get_param_value("grant_type");
    // The body is checked before dispatch, so even an unknown grant type answers validation_failed
    // when the body does not parse to an object.
    const auto body = parseJsonBody(request.body);
    if (!body.is_object()) {
        sendAuthError(request, response, 400, "validation_failed", "Request body must be a JSON object");
        return;
    }
    if (grantType == "pkce")
        exchangeCode(request, response, body);
    else if (grantType == "refresh_token")
        refresh(request, response, body);
    else
        sendAuthError(request, response, 400, "unsupported_grant_type", "unsupported_grant_type");
}

void AuthService::exchangeCode(const httplib::Request& request, httplib::Response& response,
                               const nlohmann::json& body)
{
    const std::string code = textMember(body, "auth_code");
    const std::string verifier = textMember(body, "code_verifier");
    if (code.empty() || verifier.empty()) {
        sendAuthError(request, response, 400, "validation_failed",
                      "invalid request: both auth code and code verifier should be non-empty");
        return;
    }
    auto connection = pool_.acquire();
    Transaction transaction(*connection);
    // Any attempt uses the code up, so a wrong verifier cannot be retried against it.
    const PgResult flow = connection->exec(
        "delete from auth.flow_states where auth_code_digest = $1 "
        "returning code_challenge, user_id::text, extract(epoch from now() - code_issued_at)::float8",
        {digestHex(code)});
    transaction.commit();
    // No row means an unknown or already redeemed code; a row whose user_id is null is answered
    // the same way.
    if (flow.rows() == 0 || flow.isNull(0, 1)) {
        sendAuthError(request, response, 404, "flow_state_not_found",
                      "invalid flow state, no valid flow state found");
        return;
    }
    // Column 2 is the code's age in seconds by the database clock, so the gateway's clock plays no
    // part; 300.0 is still valid, 300.4 is expired.
    if (std::stod(flow.text(0, 2)) > codeLifetimeSeconds) {
        sendAuthError(request, response, 400, "flow_state_expired",
                      "invalid flow state, flow state has expired");
        return;
    }
    // The verifier format is checked only once the code is known and fresh, so an unknown code
    // reports 404 before any verifier error.
    if (!isVerifierText(verifier)) {
        sendAuthError(request, response, 400, "validation_failed",
                      "code verifier should be at least 43 characters and at most 128 characters");
        return;
    }
    // The stored challenge is the unpadded base64url of the verifier's SHA-256; the comparison
    // does not stop at the first differing byte.
    if (!constantTimeEquals(base64UrlEncode(sha256(verifier)), flow.text(0, 0))) {
        sendAuthError(request, response, 403, "bad_code_verifier",
                      "code challenge does not match previously saved code verifier");
        return;
    }
    const std::string userId = flow.text(0, 1);
    // A second transaction makes the session row, its first refresh token and the user read for
    // the answer commit together.
    Transaction issue(*connection);
    const PgResult session = connection->exec(
        "insert into auth.sessions (user_id) values ($1::uuid) returning id::text", {userId});
    const std::string sessionId = session.text(0, 0);
    // nullopt as parent marks the first refresh token of a session.
    const std::string refreshToken = mintRefreshToken(*connection, sessionId, std::nullopt);
    auto answer = sessionAnswer(*connection, request, userId, sessionId, refreshToken);
    issue.commit();
    sendJson(response, 200, answer);
}

void AuthService::refresh(const httplib::Request& request, httplib::Response& response,
                          const nlohmann::json& body)
{
    const std::string token = textMember(body, "refresh_token");
    if (token.empty()) {
        sendAuthError(request, response, 400, "validation_failed", "refresh_token is required");
        return;
    }
    auto connection = pool_.acquire();
    Transaction transaction(*connection);
    // Locking the row makes concurrent uses of one token take turns; the later ones see it revoked.
    const PgResult row = connection->exec(
        "select rt.id::text, rt.session_id::text, s.user_id::text, rt.revoked_at is not null, "
        "coalesce(extract(epoch from now() - rt.revoked_at)::float8, 0) "
        "from auth.refresh_tokens rt join auth.sessions s on s.id = rt.session_id "
        "where rt.token_digest = $1 for update of rt, s",
        {digestHex(token)});
    // Nothing has been changed yet, so the error goes out without a commit.
    if (row.rows() == 0) {
        sendAuthError(request, response, 400, "refresh_token_not_found",
                      "Invalid Refresh Token: Refresh Token Not Found");
        return;
    }
    const std::string tokenId = row.text(0, 0);
    const std::string sessionId = row.text(0, 1);
    const std::string userId = row.text(0, 2);
    std::string next;
    // Column 3 is Postgres boolean text, "f" meaning the token is still active: revoke it and mint
    // a child that records it as parent.
    if (row.text(0, 3) == "f") {
        connection->exec("update auth.refresh_tokens set revoked_at = now() where id = $1::bigint",
                         {tokenId});
        next = mintRefreshToken(*connection, sessionId, tokenId);
    } else if (std::stod(row.text(0, 4)) <= refreshReuseInterval(request)) {
        // A client that lost the answer to its refresh gets the same successor again.
        const PgResult active = connection->exec("select nonce from auth.refresh_tokens "
                                                 "where session_id = $1::uuid and revoked_at is null "
                                                 "order by id desc limit 1",
                                                 {sessionId});
        // Re-deriving from the stored nonce returns the exact string handed out before. With an
        // interval of 10, a token revoked 4.2 seconds ago gets its successor here, while one
        // revoked 12 seconds ago ends the session. If the session has no active token left, a new
        // child is minted instead.
        next = active.rows() > 0 ? refreshTokenFromNonce(active.text(0, 0))
                                 : mintRefreshToken(*connection, sessionId, tokenId);
    } else {
        // A token used again after the grace interval may have been stolen: end the whole session.
        connection->exec("delete from auth.sessions where id = $1::uuid", {sessionId});
        // The commit keeps the session delete even though the request itself fails.
        transaction.commit();
        sendAuthError(request, response, 400, "refresh_token_already_used",
                      "Invalid Refresh Token: Already Used");
        return;
    }
    // The answer is built before the commit so the revocation, the new token and the user read
    // share one transaction.
    auto answer = sessionAnswer(*connection, request, userId, sessionId, next);
    transaction.commit();
    sendJson(response, 200, answer);
}

std::string AuthService::refreshTokenFromNonce(const std::string& nonce) const
{
    // The same nonce and secret always give the same token; the 32 HMAC bytes encode to 43
    // characters.
    return base64UrlEncode(hmacSha256(config_.jwtSecret, "refresh-token:" + nonce));
}

std::string AuthService::mintRefreshToken(PgConnection& connection, const std::string& sessionId,
                                          std::optional<std::string> parentId)
{
    // Only the nonce and the token's hex digest reach the table; lookups hash the presented token
    // the same way.
    const std::string nonce = randomToken();
    const std::string token = refreshTokenFromNonce(nonce);
    connection.exec("insert into auth.refresh_tokens (session_id, token_digest, nonce, parent_id) "
                    "values ($1::uuid, $2, $3, $4::bigint)",
                    {sessionId, digestHex(token), nonce, std::move(parentId)});
    return token;
}

nlohmann::ordered_json AuthService::sessionAnswer(PgConnection& connection, const httplib::Request& request,
                                                  const std::string& userId, const std::string& sessionId,
                                                  const std::string& refreshToken)
{
    // A missing user still yields a token, with an empty email and empty metadata objects in the
    // claims.
    auto user = loadUserJson(connection, userId).value_or(nlohmann::ordered_json::object());
    const int ttl = accessTokenTtl(request);
    const std::int64_t now = unixSeconds();
    nlohmann::ordered_json claims;
    claims["aud"] = "authenticated";
    // With now = 1000 and ttl = 3600, exp and expires_at are 4600 and expires_in is 3600.
    claims["exp"] = now + ttl;
    claims["iat"] = now;
    // The issuer names the local listen port under /auth/v1.
    claims["iss"] =
        std::string("http://127.0.0.1:").append(std::to_string(config_.listenPort)).append("/auth/v1");
    claims["sub"] = userId;
    claims["email"] = user.value("email", "");
    claims["phone"] = "";
    claims["app_metadata"] = user.value("app_metadata", nlohmann::ordered_json::object());
    claims["user_metadata"] = user.value("user_metadata", nlohmann::ordered_json::object());
    claims["role"] = "authenticated";
    claims["aal"] = "aal1";
    claims["session_id"] = sessionId;
    claims["is_anonymous"] = false;

    nlohmann::ordered_json answer;
    answer["access_token"] = signJwt(claims, config_.jwtSecret);
    answer["token_type"] = "bearer";
    answer["expires_in"] = ttl;
    answer["expires_at"] = now + ttl;
    answer["refresh_token"] = refreshToken;
    answer["user"] = std::move(user);
    return answer;
}

std::optional<AuthService::Caller> AuthService::authenticate(const httplib::Request& request,
                                                             httplib::Response& response)
{
    const auto token = bearerToken(request);
    if (!token) {
        sendAuthError(request, response, 401, "no_authorization", "This endpoint requires a Bearer token");
        return std::nullopt;
    }
    const JwtCheck check = verifyJwt(*token, config_.jwtSecret, unixSeconds());
    // Expiry differs from other failures only in the message; both answer 403 bad_jwt.
    if (check.status == JwtStatus::Expired) {
        sendAuthError(request, response, 403, "bad_jwt",
                      "invalid JWT: unable to parse or verify signature, token is expired");
        return std::nullopt;
    }
    if (check.status != JwtStatus::Valid) {
        sendAuthError(request, response, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
        return std::nullopt;
    }
    const auto sub = check.claims.value("sub", "");
    const auto sessionId = check.claims.value("session_id", "");
    // Both claims must be UUID text because they are bound as ::uuid parameters by the callers.
    if (!isUuid(sub) || !isUuid(sessionId)) {
        sendAuthError(request, response, 403, "bad_jwt", "invalid JWT: missing sub or session_id claim");
        return std::nullopt;
    }
    return Caller{sub, sessionId};
}

void AuthService::user(const httplib::Request& request, httplib::Response& response)
{
    const auto caller = authenticate(request, response);
    if (!caller)
        return;
    auto connection = pool_.acquire();
    // A valid signature is not enough: the session must still exist and belong to the sub, so
    // tokens of a logged-out session are refused.
    const PgResult session =
        connection->exec("select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid",
                         {caller->sessionId, caller->userId});
    if (session.rows() == 0) {
        sendAuthError(request, response, 403, "session_not_found",
                      "Session from session_id claim in JWT does not exist");
        return;
    }
    const auto user = loadUserJson(*connection, caller->userId);
    if (!user) {
        sendAuthError(request, response, 404, "user_not_found", "User from sub claim in JWT does not exist");
        return;
    }
    sendJson(response, 200, *user);
}

void AuthService::logout(const httplib::Request& request, httplib::Response& response)
{
    // A missing scope means global; the scope is checked before authentication, so a bad scope
    // answers 400 even without a token.
    const std::string scope = request.has_param("scope") ? request.get_param_value("scope") : "global";
    if (scope != "global" && scope != "local" && scope != "others") {
        sendAuthError(request, response, 400, "validation_failed",
                      "Unsupported logout scope, must be one of: global, local, others");
        return;
    }
    const auto caller = authenticate(request, response);
    if (!caller)
        return;
    auto connection = pool_.acquire();
    // global ends all of the user's sessions, local only the calling one, others every one but the
    // calling one.
    if (scope == "global")
        connection->exec("delete from auth.sessions where user_id = $1::uuid", {caller->userId});
    else if (scope == "local")
        connection->exec("delete from auth.sessions where id = $1::uuid", {caller->sessionId});
    else
        connection->exec("delete from auth.sessions where user_id = $1::uuid and id <> $2::uuid",
                         {caller->userId, caller->sessionId});
    // 204 with no body; deleting zero rows still counts as success.
    response.status = 204;
}

} // namespace velmora::standin
