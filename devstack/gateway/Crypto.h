#pragma once

#include <string>
#include <string_view>

namespace velmora::standin {

// Cryptographically secure random bytes; throws std::runtime_error when the source fails.
std::string randomBytes(std::size_t count);
// A random value fit for a URL: base64url of `count` random bytes.
std::string randomToken(std::size_t count = 32);
std::string randomUuid();

std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
// Hex of SHA-256: how codes, states and refresh tokens are kept in the database.
std::string digestHex(std::string_view secret);

std::string toHex(std::string_view bytes);
std::string base64UrlEncode(std::string_view bytes);
// Accepts unpadded base64url only; returns false on any other character.
bool base64UrlDecode(std::string_view text, std::string& bytes);

bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace velmora::standin
