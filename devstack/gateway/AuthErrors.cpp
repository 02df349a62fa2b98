/*
 * Sends auth error responses in one of two JSON shapes, chosen by a date-valued API-version
 * request header. Callers naming a date on or after the cutoff get the string code and the header
 * echoed back; all others get the numeric status as code, plus error_code.
 */
#include "devstack/gateway/AuthErrors.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace velmora::standin {
namespace {

constexpr std::string_view apiVersionHeader = "X-Supabase-Api-Version";
constexpr std::string_view datedErrorsSince = "2024-01-01";

bool isDate(std::string_view text)
{
    // Only the fixed shape dddd-dd-dd passes, which makes plain text comparison order dates
    // correctly: "2023-12-31" sorts before "2024-01-01".
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

} // namespace

bool wantsDatedAuthErrors(const httplib::Request& request)
{
    const std::string version = request.get_header_value(std::string(apiVersionHeader).c_str());
    return isDate(version) && std::string_view(version) >= datedErrorsSince;
}

void sendAuthError(const httplib::Request& request, httplib::Response& response, int status,
                   std::string_view errorCode, std::string_view message)
{
    // ordered_json keeps keys in insertion order, so code always comes first in the body.
    nlohmann::ordered_json body;
    if (wantsDatedAuthErrors(request)) {
        body["code"] = errorCode;
        body["msg"] = message;
        response.set_header(std::string(apiVersionHeader).c_str(), std::string(datedErrorsSince).c_str());
    } else {
        body["code"] = status;
        body["error_code"] = errorCode;
        body["msg"] = message;
    }
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

} // namespace velmora::standin
