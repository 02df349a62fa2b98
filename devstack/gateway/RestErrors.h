#pragma once

#include "devstack/gateway/Database.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace velmora::standin {

// An error answer of the REST interface: {"code","message","details","hint"} with its status.
struct RestError {
    int status = 400;
    std::string code;
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;
};

// The HTTP status for a PostgreSQL error; insufficient privilege means "sign in" (401) to anonymous
// callers and "forbidden" (403) to signed-in ones.
int statusForSqlState(const std::string& sqlstate, bool signedIn);
RestError restErrorFromPg(const PgError& error, bool signedIn);

void sendRestError(httplib::Response& response, const RestError& error);

} // namespace velmora::standin
