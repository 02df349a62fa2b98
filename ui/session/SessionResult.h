#pragma once

#include "AuthError.h"
#include "SessionJson.h"

#include <optional>

namespace velmora {

// The session record, or nothing; with the error when loading or refreshing failed.
struct SessionResult {
    std::optional<Json> session;
    std::optional<AuthError> error;
};

} // namespace velmora
