#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Shown when the platform lacks what a hashed code challenge needs.
inline const QString kCryptographyRefusal = QStringLiteral(
    "WebCrypto is unavailable, so PKCE would fall back to a plain code challenge. Refusing to start.");

// The refusal text when a secure random source, SHA-256 or UTF-8 encoding is missing or wrong, else nullopt.
std::optional<QString> cryptographyRefusal();

// 112 lowercase hex digits: the low byte of each of 56 random 32-bit numbers.
QString makeCodeVerifier();
// 32 lowercase hex digits from 16 random bytes.
QString makeFlowId();
// Base64url of the SHA-256 digest of the verifier's UTF-8 bytes, without padding.
QString codeChallengeS256(const QString& verifier);
// 8 to 64 letters, digits, "_" or "-": safe to splice into a keychain key.
bool isValidFlowId(const QString& id);

} // namespace velmora
