#pragma once

#include <httplib.h>

#include <string_view>

namespace velmora::standin {

// Callers that send X-Supabase-Api-Version with a date on or after 2024-01-01 get error bodies
// {"code": "<error code>", "msg": ...} and the header back; older callers get
// {"code": <status>, "error_code": "<error code>", "msg": ...}.
bool wantsDatedAuthErrors(const httplib::Request& request);

void sendAuthError(const httplib::Request& request, httplib::Response& response, int status,
                   std::string_view errorCode, std::string_view message);

} // namespace velmora::standin
