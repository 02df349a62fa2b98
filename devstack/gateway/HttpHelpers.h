#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::standin {

// The token of "Authorization: Bearer <token>", if the request has one.
std::optional<std::string> bearerToken(const httplib::Request& request);

template <typename Json> void sendJson(httplib::Response& response, int status, const Json& body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

std::int64_t unixSeconds();

} // namespace velmora::standin
