/*
 * Two small request helpers: one reads a bearer token from the Authorization header, the other
 * gives the current Unix time in seconds.
 */
#include "devstack/gateway/HttpHelpers.h"

#include <chrono>
#include <strings.h>

namespace velmora::standin {

std::optional<std::string> bearerToken(const httplib::Request& request)
{
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    // The scheme matches in any case. "Bearer   abc" yields "abc", while a missing header, another
    // scheme, or blanks alone yield nullopt.
    if (header.size() <= scheme.size() || strncasecmp(header.c_str(), scheme.data(), scheme.size()) != 0)
        return std::nullopt;
    std::string token = header.substr(scheme.size());
    const auto first = token.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    return token.substr(first);
}

std::int64_t unixSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace velmora::standin
