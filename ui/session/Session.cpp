/*
 * Wraps the session record and reads its tokens and expiry through typed accessors. expires_at is
 * stored in seconds and compared in milliseconds, and withUser builds a new session instead of
 * changing this one.
 */
#include "Session.h"

namespace velmora {

std::optional<Session> Session::fromRecord(const std::optional<Json>& record)
{
    if (!record || !record->is_object() || !record->contains("access_token") ||
        !record->contains("refresh_token") || !record->contains("expires_at"))
        return std::nullopt;
    return Session(*record);
}

QString Session::accessToken() const
{
    return stringMember(m_record, "access_token").value_or(QString());
}

QString Session::refreshToken() const
{
    return stringMember(m_record, "refresh_token").value_or(QString());
}

std::optional<double> Session::expiresAtMs() const
{
    const auto seconds = numberMember(m_record, "expires_at");
    if (!seconds)
        return std::nullopt;
    // Converts seconds to milliseconds: an expires_at of 90 becomes 90000.
    return *seconds * 1000;
}

bool Session::expiresWithin(qint64 marginMs, qint64 nowMs) const
{
    const auto expiresAt = expiresAtMs();
    // With expiry at 100000 ms, now at 95000 and a margin of 10000, the 5000 left is under the
    // margin, so the result is true; a missing expiry gives false.
    return expiresAt && *expiresAt - static_cast<double>(nowMs) < static_cast<double>(marginMs);
}

bool Session::isAccessTokenValidAt(qint64 nowMs) const
{
    const auto expiresAt = expiresAtMs();
    return expiresAt && *expiresAt > static_cast<double>(nowMs);
}

bool Session::hasUser() const
{
    const auto user = m_record.find("user");
    return user != m_record.end() && !user->is_null();
}

Session Session::withUser(const Json& user) const
{
    Json record = m_record;
    record["user"] = user;
    return Session(std::move(record));
}

} // namespace velmora
