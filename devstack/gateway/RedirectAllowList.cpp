#include "devstack/gateway/RedirectAllowList.h"

#include <httplib.h>

#include <cctype>

namespace velmora::standin {

bool isAllowedRedirect(std::string_view url)
{
    constexpr std::string_view scheme = "http://";
    if (url.size() > 2048 || url.substr(0, scheme.size()) != scheme)
        return false;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '#' || c == '\\')
            return false;
    }
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    const auto colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost")
        return false;
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = authority.substr(colon + 1);
    // A port of at most five digits cannot overflow int before the range check.
    if (port.empty() || port.size() > 5)
        return false;
    int number = 0;
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        number = number * 10 + (c - '0');
    }
    return number > 0 && number <= 65535;
}

std::string withQueryParameter(const std::string& url, std::string_view name, const std::string& value)
{
    const char separator = url.find('?') == std::string::npos ? '?' : '&';
    return url + separator + std::string(name) + "=" + httplib::detail::encode_query_param(value);
}

} // namespace velmora::standin
