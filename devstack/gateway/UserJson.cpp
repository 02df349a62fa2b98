/*
 * Builds the user object of token answers from one auth.users row, with PostgreSQL writing the
 * JSON text. An id that is not a canonical UUID, or that matches no row, gives no user.
 */
#include "devstack/gateway/UserJson.h"

#include <cctype>

namespace velmora::standin {

std::optional<nlohmann::ordered_json> loadUserJson(PgConnection& connection, const std::string& userId)
{
    // Checked before the query, so a malformed id ends as no user instead of a failed ::uuid cast.
    if (!isUuid(userId))
        return std::nullopt;
    const PgResult result = connection.exec(
        "select json_build_object("
        "'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,"
        "'email_confirmed_at', u.created_at, 'phone', '',"
        "'app_metadata', json_build_object('provider', 'google', 'providers', json_build_array('google')),"
        "'user_metadata', u.raw_user_meta_data, 'identities', json_build_array(),"
        "'created_at', u.created_at, 'updated_at', u.created_at, 'is_anonymous', false)::text "
        "from auth.users u where u.id = $1::uuid",
        {userId});
    if (result.rows() == 0)
        return std::nullopt;
    // The single text column is the whole object; ordered_json keeps its keys in the order
    // json_build_object wrote them.
    return nlohmann::ordered_json::parse(result.text(0, 0));
}

bool isUuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // For example, "123e4567-e89b-12d3-a456-426614174000" has dashes at 8, 13, 18 and 23 and
        // hex digits elsewhere; upper-case hex passes too.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

} // namespace velmora::standin
