/*
 * Wraps OpenSSL for random bytes, SHA-256, HMAC-SHA256 and constant-time comparison, and adds hex
 * and unpadded base64url coding. Binary results come back as raw bytes in std::string, and each
 * OpenSSL failure is thrown as std::runtime_error.
 */
#include "devstack/gateway/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace velmora::standin {

std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    // RAND_bytes returns 1 only when the whole buffer was filled.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the random source failed");
    return bytes;
}

std::string randomToken(std::size_t count)
{
    return base64UrlEncode(randomBytes(count));
}

std::string randomUuid()
{
    std::string bytes = randomBytes(16);
    // Setting the version nibble to 4 and the top variant bits to 10 makes a version 4 UUID,
    // printed as 8-4-4-4-12 lowercase hex.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = toHex(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

std::string sha256(std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // The digest is raw binary, 32 bytes for SHA-256; digestHex gives the 64-character text form
    // used as a lookup key.
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(),
             &length) == nullptr)
        throw std::runtime_error("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(mac.data()), length);
}

std::string digestHex(std::string_view secret)
{
    return toHex(sha256(secret));
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // Example: byte 0xAF gives "a" then "f".
        hex += digits[value >> 4];
        hex += digits[value & 0x0f];
    }
    return hex;
}

std::string base64UrlEncode(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    // Unpadded output length: 1 byte gives 2 characters, 2 give 3, 3 give 4, and 32 give 43.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += alphabet[(value >> 6) & 63];
        text += alphabet[value & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
    } else if (rest == 2) {
        const unsigned value =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        text += alphabet[(value >> 18) & 63];
        text += alphabet[(value >> 12) & 63];
        text += alphabet[(value >> 6) & 63];
    }
    return text;
}

bool base64UrlDecode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    // A length of 4n+1 leaves six stray bits, which no encoding produces; '=' padding is rejected
    // as an unknown character.
    if (text.size() % 4 == 1)
        return false;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = 0;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '-')
            value = 62;
        else if (c == '_')
            value = 63;
        else
            return false;
        // Older bits shift out of the unsigned buffer, which is harmless because only the lowest
        // bits plus eight are ever read.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return true;
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Different lengths fail at once; equal lengths are compared without stopping at the first
    // differing byte.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace velmora::standin
