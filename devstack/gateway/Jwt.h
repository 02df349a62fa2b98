#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::standin {

// HS256 tokens signed with the data folder's secret.
std::string signJwt(const nlohmann::ordered_json& claims, std::string_view secret);

enum class JwtStatus { Valid, Malformed, BadSignature, Expired };

struct JwtCheck {
    JwtStatus status = JwtStatus::Malformed;
    nlohmann::json claims; // set when the signature holds
};

// Only HS256 is accepted; a token without a numeric exp is malformed.
JwtCheck verifyJwt(std::string_view token, std::string_view secret, std::int64_t nowSeconds);

} // namespace velmora::standin
