#pragma once

#include <string>
#include <string_view>

namespace velmora::standin {

// Sign-in redirects may only go back to a program on this machine: http on 127.0.0.1 or localhost,
// any port, any path, no user info and no fragment.
bool isAllowedRedirect(std::string_view url);

// Appends name=value (value percent-encoded) to the URL's query.
std::string withQueryParameter(const std::string& url, std::string_view name, const std::string& value);

} // namespace velmora::standin
