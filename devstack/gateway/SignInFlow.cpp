/*
 * Runs the browser sign-in. authorize checks the request and stores a row in auth.flow_states,
 * then either issues a code at once for a configured account or shows the account chooser page.
 * choose receives that page's post, checks origin, flow id and state, and ends in a redirect with
 * a code or an access_denied error. A flow row holds the PKCE challenge, the redirect address and
 * a digest of the page's state. issueCode clears that digest and stores a digest of a fresh code,
 * so once a code exists choose no longer finds the flow. Flows older than flowLifetime are purged
 * on each authorize and refused by choose.
 */
#include "devstack/gateway/SignInFlow.h"

#include "devstack/gateway/AuthErrors.h"
#include "devstack/gateway/Crypto.h"
#include "devstack/gateway/RedirectAllowList.h"
#include "devstack/gateway/SignInPage.h"
#include "devstack/gateway/UserJson.h"

#include <algorithm>
#include <cctype>

namespace velmora::standin {
namespace {

// A page left open longer than this has to start again.
constexpr const char* flowLifetime = "15 minutes";

// A base64url SHA-256 digest without padding is 43 characters, which decode to 32 bytes; any other
// length or a decode failure is refused.
bool isChallenge(const std::string& challenge)
{
    std::string digest;
    return challenge.size() == 43 && base64UrlDecode(challenge, digest) && digest.size() == 32;
}

std::string lowered(std::string text)
{
    // Lets the method compare case-insensitively, so S256 and s256 both pass.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void setPageHeaders(httplib::Response& response)
{
    // Only our own forms may post, and the redirect they end in may only go back to this machine.
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; style-src 'unsafe-inline'; "
                        "form-action 'self' http://127.0.0.1:* http://localhost:*; "
                        "frame-ancestors 'none'");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
}

void sendPage(httplib::Response& response, int status, const std::string& html)
{
    setPageHeaders(response);
    response.status = status;
    response.set_content(html, "text/html; charset=utf-8");
}

// Redirects carry no body; no-store and no-referrer keep the code in Location from being cached or
// passed on as a referrer.
void redirect(httplib::Response& response, const std::string& location)
{
    response.status = 302;
    response.set_header("Location", location);
    response.set_header("Cache-Control", "no-store");
    response.set_header("Referrer-Policy", "no-referrer");
}

} // namespace

SignInFlow::SignInFlow(ConnectionPool& pool, const Config& config, const LiveSettings& settings)
    : pool_(pool), config_(config), settings_(settings)
{
}

void SignInFlow::authorize(const httplib::Request& request, httplib::Response& response)
{
    const std::string provider = request.get_param_value("provider");
    const std::string redirectTo = request.get_param_value("redirect_to");
    const std::string challenge = request.get_param_value("code_challenge");
    const std::string method = lowered(request.get_param_value("code_challenge_method"));
    // Only the provider name google is accepted; any other value gets a 400 before anything is
    // stored.
    if (provider != "google") {
        sendAuthError(request, response, 400, "validation_failed",
                      "Unsupported provider: provider is not enabled");
        return;
    }
    if (!isAllowedRedirect(redirectTo)) {
        sendAuthError(request, response, 400, "validation_failed",
                      "redirect_to must be an http address on 127.0.0.1 or localhost");
        return;
    }
    if (method != "s256") {
        sendAuthError(request, response, 400, "validation_failed", "code_challenge_method must be s256");
        return;
    }
    if (!isChallenge(challenge)) {
        sendAuthError(request, response, 400, "validation_failed",
                      "code_challenge must be the base64url SHA-256 digest of the code verifier");
        return;
    }

    auto connection = pool_.acquire();
    // Expired flows are deleted here, on every authorize call, before the new one is stored.
    connection->exec(std::string("delete from auth.flow_states where created_at < now() - interval '") +
                     flowLifetime + "'");
    std::string autoSignIn = settings_.autoSignIn();
    // Test runs pick the account per request, leaving the shared setting alone.
    if (config_.testMode && request.has_param("auto_sign_in"))
        autoSignIn = request.get_param_value("auto_sign_in");
    // With an account to sign in as, no page is shown. The flow row and its code are written in
    // one transaction, and the browser goes straight back to redirect_to with the code.
    if (!autoSignIn.empty()) {
        const PgResult user =
            connection->exec("select id::text from auth.users where email = $1", {autoSignIn});
        // An unknown email is a 400 rather than a fallback to the chooser.
        if (user.rows() == 0) {
            sendAuthError(request, response, 400, "user_not_found",
                          "auto_sign_in names no account in auth.users");
            return;
        }
        Transaction transaction(*connection);
        const PgResult flow = connection->exec(
            "insert into auth.flow_states (code_challenge, redirect_to) values ($1, $2) returning id::text",
            {challenge, redirectTo});
        const std::string code = issueCode(*connection, flow.text(0, 0), user.text(0, 0));
        transaction.commit();
        redirect(response, withQueryParameter(redirectTo, "code", code));
        return;
    }

    // The state is random and only its digest is stored; the raw value goes only into the page's
    // hidden fields, and choose must present it back.
    const std::string state = randomToken();
    const PgResult flow =
        connection->exec("insert into auth.flow_states (code_challenge, redirect_to, state_digest) "
                         "values ($1, $2, $3) returning id::text",
                         {challenge, redirectTo, digestHex(state)});
    // Every account in auth.users is listed, sorted by email; the name is empty when
    // raw_user_meta_data has no full_name.
    const PgResult users =
        connection->exec("select id::text, email, coalesce(raw_user_meta_data->>'full_name', '') from "
                         "auth.users order by email");
    std::vector<SignInAccount> accounts;
    for (int row = 0; row < users.rows(); ++row)
        accounts.push_back({users.text(row, 0), users.text(row, 1), users.text(row, 2)});
    sendPage(response, 200, signInPageHtml(accounts, flow.text(0, 0), state));
}

bool SignInFlow::isOwnOrigin(const std::string& origin) const
{
    const std::string port = std::to_string(config_.listenPort);
    return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

void SignInFlow::choose(const httplib::Request& request, httplib::Response& response)
{
    // Browsers send Origin on form posts; one from elsewhere is a cross-site post. Our pages ask for no
    // referrer, so browsers send "null" for them: then the flow's state, known only to the page, decides.
    if (request.has_header("Origin") && request.get_header_value("Origin") != "null" &&
        !isOwnOrigin(request.get_header_value("Origin"))) {
        sendPage(response, 403, messagePageHtml("Sign-in refused", "This form was sent from another site."));
        return;
    }
    const std::string flowId = request.get_param_value("flow");
    const std::string state = request.get_param_value("state");
    // Requests without a uuid-shaped flow id, or with no state, are refused before touching the
    // database.
    if (!isUuid(flowId) || state.empty()) {
        sendPage(response, 400, messagePageHtml("Sign-in refused", "The sign-in form is incomplete."));
        return;
    }
    auto connection = pool_.acquire();
    Transaction transaction(*connection);
    // The row must still have a state digest, so a flow whose code was already issued, or one made
    // by auto sign-in, is not found. for update locks the row, so a second post for the same flow
    // waits until this transaction ends.
    const PgResult flow = connection->exec(
        std::string("select redirect_to, state_digest from auth.flow_states where id = $1::uuid "
                    "and state_digest is not null and created_at >= now() - interval '") +
            flowLifetime + "' for update",
        {flowId});
    if (flow.rows() == 0) {
        sendPage(response, 400,
                 messagePageHtml("Sign-in expired",
                                 "This sign-in is no longer valid. Start it again from Velmora."));
        return;
    }
    // The posted state is hashed and compared with the stored digest in constant time, so the raw
    // state is never stored.
    if (!constantTimeEquals(digestHex(state), flow.text(0, 1))) {
        sendPage(response, 403,
                 messagePageHtml("Sign-in refused", "The sign-in form does not belong to this sign-in."));
        return;
    }
    const std::string redirectTo = flow.text(0, 0);
    // Deny removes the flow and sends the error back to the app's redirect address, error first
    // and then its description.
    if (request.has_param("deny")) {
        connection->exec("delete from auth.flow_states where id = $1::uuid", {flowId});
        transaction.commit();
        redirect(response, withQueryParameter(withQueryParameter(redirectTo, "error", "access_denied"),
                                              "error_description", "The user denied the sign-in request"));
        return;
    }
    // The chosen id comes from the button's value and is checked against auth.users, since the
    // post can name any id.
    const std::string userId = request.get_param_value("user");
    if (!isUuid(userId) ||
        connection->exec("select 1 from auth.users where id = $1::uuid", {userId}).rows() == 0) {
        sendPage(response, 400, messagePageHtml("Sign-in refused", "That account does not exist."));
        return;
    }
    // The code is issued and the transaction committed before the redirect is set, so the code is
    // stored by the time the browser follows it.
    const std::string code = issueCode(*connection, flowId, userId);
    transaction.commit();
    redirect(response, withQueryParameter(redirectTo, "code", code));
}

std::string SignInFlow::issueCode(PgConnection& connection, const std::string& flowId,
                                  const std::string& userId)
{
    // Only digestHex(code) is stored; the raw code exists only in the redirect. Setting
    // state_digest to null stops choose from finding this flow again.
    const std::string code = randomToken();
    connection.exec(
        "update auth.flow_states set state_digest = null, user_id = $2::uuid, auth_code_digest = $3, "
        "code_issued_at = now() where id = $1::uuid",
        {flowId, userId, digestHex(code)});
    return code;
}

} // namespace velmora::standin
