/*
 * Turns PostgreSQL errors into REST error answers. A SQLSTATE is first matched whole, then by its
 * two-character class, and otherwise falls back to 400. restErrorFromPg carries over the state,
 * message, detail and hint. sendRestError writes them as a JSON body, with null for a missing
 * details or hint.
 */
#include "devstack/gateway/RestErrors.h"

#include "devstack/gateway/HttpHelpers.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace velmora::standin {

int statusForSqlState(const std::string& sqlstate, bool signedIn)
{
    // This is checked before the tables because the answer depends on the caller.
    if (sqlstate == "42501")
        return signedIn ? 403 : 401;
    static const std::array<std::pair<const char*, int>, 7> exact{{{"23503", 409},
                                                                   {"23505", 409},
                                                                   {"25006", 405},
                                                                   {"P0001", 400},
                                                                   {"42883", 404},
                                                                   {"42P01", 404},
                                                                   {"42P17", 500}}};
    for (const auto& [state, status] : exact) {
        if (sqlstate == state)
            return status;
    }
    // The class table is searched only after the exact codes. So "23505" gives 409, while another
    // "23" code such as "23502" gives 400.
    static const std::array<std::pair<const char*, int>, 22> byClass{
        {{"08", 503}, {"09", 500}, {"0L", 403}, {"0P", 403}, {"25", 500}, {"28", 403},
         {"2D", 500}, {"38", 500}, {"39", 500}, {"3B", 500}, {"40", 500}, {"53", 503},
         {"54", 413}, {"55", 500}, {"57", 500}, {"58", 500}, {"F0", 500}, {"HV", 500},
         {"P0", 500}, {"XX", 500}, {"22", 400}, {"23", 400}}};
    for (const auto& [sqlClass, status] : byClass) {
        // rfind at position 0 is a prefix test: "53300" matches "53" and gives 503.
        if (sqlstate.rfind(sqlClass, 0) == 0)
            return status;
    }
    return 400;
}

RestError restErrorFromPg(const PgError& error, bool signedIn)
{
    return {statusForSqlState(error.sqlstate, signedIn), error.sqlstate, error.what(), error.detail,
            error.hint};
}

void sendRestError(httplib::Response& response, const RestError& error)
{
    nlohmann::ordered_json body;
    body["code"] = error.code;
    body["message"] = error.message;
    // ordered_json keeps the keys in the order code, message, details, hint.
    body["details"] =
        error.details ? nlohmann::ordered_json(*error.details) : nlohmann::ordered_json(nullptr);
    body["hint"] = error.hint ? nlohmann::ordered_json(*error.hint) : nlohmann::ordered_json(nullptr);
    response.status = error.status;
    response.set_content(jsonText(body), "application/json; charset=utf-8");
}

} // namespace velmora::standin
