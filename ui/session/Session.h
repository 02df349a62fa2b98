#pragma once

#include "SessionJson.h"

#include <QString>

#include <optional>

namespace velmora {

// The stored session: the record exactly as the auth service sent it (member order and number text kept, as
// the keychain item holds it), read through typed accessors.
class Session {
public:
    // Nullopt unless the value is an object with the members access_token, refresh_token and expires_at.
    static std::optional<Session> fromRecord(const std::optional<Json>& record);

    // Empty when the member is not text.
    QString accessToken() const;
    QString refreshToken() const;
    // When the access token expires, in Unix milliseconds; nullopt when expires_at is null (never).
    std::optional<double> expiresAtMs() const;
    // Less than marginMs left before expiry at nowMs (never for a session without an expiry).
    bool expiresWithin(qint64 marginMs, qint64 nowMs) const;
    // The access token has a known expiry that is still ahead.
    bool isAccessTokenValidAt(qint64 nowMs) const;
    bool hasUser() const;
    Session withUser(const Json& user) const;

    const Json& record() const { return m_record; }
    // The keychain text: compact JSON in the record's own member order.
    QString text() const { return compactJson(m_record); }

private:
    explicit Session(Json record) : m_record(std::move(record)) {}
    Json m_record;
};

} // namespace velmora
