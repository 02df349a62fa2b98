/*
 * Builds and checks HS256 tokens of the form header.payload.signature, with each part
 * base64url-encoded. signJwt fixes the header and signs the first two parts joined by a dot.
 * verifyJwt recomputes that same HMAC over the token's text up to the second dot. Verification
 * goes shape, decoding, algorithm, signature and then claims, so a later status is reached only
 * when every earlier check held.
 */
#include "devstack/gateway/Jwt.h"

#include "devstack/gateway/Crypto.h"

namespace velmora::standin {

std::string signJwt(const nlohmann::ordered_json& claims, std::string_view secret)
{
    const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    const std::string payload = base64UrlEncode(claims.dump());
    const std::string signingInput = header + "." + payload;
    return signingInput + "." + base64UrlEncode(hmacSha256(secret, signingInput));
}

JwtCheck verifyJwt(std::string_view token, std::string_view secret, std::int64_t nowSeconds)
{
    JwtCheck check;
    const auto firstDot = token.find('.');
    if (firstDot == std::string_view::npos)
        return check;
    const auto secondDot = token.find('.', firstDot + 1);
    // Exactly two dots are required: "a.b.c" passes, while "a.b" or "a.b.c.d" stays Malformed.
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos)
        return check;
    std::string headerText;
    std::string payloadText;
    std::string signature;
    if (!base64UrlDecode(token.substr(0, firstDot), headerText) ||
        !base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1), payloadText) ||
        !base64UrlDecode(token.substr(secondDot + 1), signature))
        return check;
    const auto header = nlohmann::json::parse(headerText, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256")
        return check;
    // The HMAC covers the encoded text as received, not a re-encoding of the decoded parts.
    const std::string expected = hmacSha256(secret, token.substr(0, secondDot));
    if (!constantTimeEquals(signature, expected)) {
        check.status = JwtStatus::BadSignature;
        return check;
    }
    auto claims = nlohmann::json::parse(payloadText, nullptr, false);
    if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number())
        return check;
    const auto expiresAt = claims["exp"].get<double>();
    check.claims = std::move(claims);
    // The check is inclusive: with exp 1000 and nowSeconds 1000 the token is already Expired. Its
    // claims are kept even then.
    check.status = static_cast<double>(nowSeconds) >= expiresAt ? JwtStatus::Expired : JwtStatus::Valid;
    return check;
}

} // namespace velmora::standin
