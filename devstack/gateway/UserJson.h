#pragma once

#include "devstack/gateway/Database.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velmora::standin {

// The user object of token answers and of GET /user, built from auth.users.
std::optional<nlohmann::ordered_json> loadUserJson(PgConnection& connection, const std::string& userId);

// Accepts only the canonical 8-4-4-4-12 hex form, so that ids from outside never reach SQL casts.
bool isUuid(std::string_view text);

} // namespace velmora::standin
