/*
 * Builds the HTML for the sign-in pages as plain strings. page wraps a title and body in a
 * document with inline style, and text taken from outside passes through htmlEscaped first. The
 * chooser repeats the flow id and state as hidden fields in each form, so whichever button is
 * pressed posts both back to the choose address.
 */
#include "devstack/gateway/SignInPage.h"

namespace velmora::standin {
namespace {

constexpr const char* pageStyle =
    "body{font-family:system-ui,sans-serif;background:#f9fafb;color:#111827;display:flex;justify-content:"
    "center}"
    "main{margin-top:10vh;width:22rem;background:#fff;border-radius:12px;padding:1.5rem;"
    "box-shadow:0 4px 16px rgba(0,0,0,.08)}"
    "h1{font-size:1.1rem;margin:0 0 .25rem}p{color:#6b7280;font-size:.9rem;margin:0 0 1rem}"
    "form{margin:.5rem 0}button{width:100%;text-align:left;padding:.6rem .8rem;border:1px solid #e5e7eb;"
    "border-radius:8px;background:#fff;font-size:.95rem;cursor:pointer}button:hover{background:#f3f4f6}"
    "button small{display:block;color:#6b7280}button.deny{text-align:center;color:#b91c1c}";

std::string page(const std::string& title, const std::string& body)
{
    // The title is escaped here, but body is inserted as is, so callers build it from escaped
    // pieces.
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + htmlEscaped(title) +
           "</title><style>" + pageStyle + "</style></head><body><main>" + body + "</main></body></html>";
}

std::string hiddenFields(const std::string& flowId, const std::string& state)
{
    return "<input type=\"hidden\" name=\"flow\" value=\"" + htmlEscaped(flowId) +
           "\"><input type=\"hidden\" name=\"state\" value=\"" + htmlEscaped(state) + "\">";
}

} // namespace

// Replaces the five characters that are special in HTML text and quoted attributes; for example
// a<b & "c" becomes a&lt;b &amp; &quot;c&quot;, and every other byte passes through.
std::string htmlEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string signInPageHtml(const std::vector<SignInAccount>& accounts, const std::string& flowId,
                           const std::string& state)
{
    std::string body = "<h1>Choose an account</h1><p>to continue to Velmora (local stand-in)</p>";
    for (const auto& account : accounts) {
        // Each account gets its own form, and the button's value is the user id sent as user. The
        // label falls back to the email when the name is empty.
        body += "<form method=\"post\" action=\"/auth/v1/authorize/choose\">" + hiddenFields(flowId, state) +
                "<button type=\"submit\" name=\"user\" value=\"" + htmlEscaped(account.userId) + "\">" +
                htmlEscaped(account.name.empty() ? account.email : account.name) + "<small>" +
                htmlEscaped(account.email) + "</small></button></form>";
    }
    // An empty list still gets the deny form below, so the flow can be ended.
    if (accounts.empty())
        body += "<p>There are no accounts in auth.users.</p>";
    body += "<form method=\"post\" action=\"/auth/v1/authorize/choose\">" + hiddenFields(flowId, state) +
            "<button type=\"submit\" class=\"deny\" name=\"deny\" value=\"1\">Deny</button></form>";
    return page("Sign in", body);
}

std::string messagePageHtml(const std::string& title, const std::string& message)
{
    // Title and message are both escaped, so callers pass plain text.
    return page(title, "<h1>" + htmlEscaped(title) + "</h1><p>" + htmlEscaped(message) + "</p>");
}

} // namespace velmora::standin
