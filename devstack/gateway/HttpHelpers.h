#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::standin {

// The token of "Authorization: Bearer <token>", if the request has one.
std::optional<std::string> bearerToken(const httplib::Request& request);

// Answers may quote what a client sent; bytes that are not UTF-8 become U+FFFD instead of failing.
template <typename Json> std::string jsonText(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <typename Json> void sendJson(httplib::Response& response, int status, const Json& body)
{
    response.status = status;
    response.set_content(jsonText(body), "application/json");
}

std::int64_t unixSeconds();

} // namespace velmora::standin
