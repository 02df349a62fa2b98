#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmora {

// Member order and number text of the session record are kept as received, hence the ordered flavour.
using Json = nlohmann::ordered_json;

// Nullopt when the text is not JSON, or nested deeper than kMaxJsonNesting. Never throws.
std::optional<Json> parseJson(const QByteArray& utf8);
// Why the text is not JSON, or nullopt when it is. The text names a position only, never content, since
// bodies hold tokens.
std::optional<QString> jsonParseFailure(const QByteArray& utf8);
std::optional<Json> parseJson(const std::optional<QString>& text);

QString compactJson(const Json& value);
Json jsonString(const QString& text);

// The member's text when it is a string, else nullopt (also for non-objects).
std::optional<QString> stringMember(const Json& object, const char* name);
// The member's number when it is one, else nullopt.
std::optional<double> numberMember(const Json& object, const char* name);

} // namespace velmora
