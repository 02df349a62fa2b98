/*
 * Wraps nlohmann's ordered JSON for the session layer. It provides parsing that refuses over-deep
 * nesting and never throws, a failure description that names only a position, compact dumping, and
 * typed member reads that give nullopt on any mismatch.
 */
#include "SessionJson.h"

#include "ui/backend/JsonNesting.h"

namespace velmora {

std::optional<Json> parseJson(const QByteArray& utf8)
{
    // Checked before parsing, so over-deep text is refused without building any value.
    if (jsonNestsDeeperThan(utf8))
        return std::nullopt;
    // Passing false for exceptions makes bad input yield a discarded value instead of a throw.
    Json parsed = Json::parse(utf8.cbegin(), utf8.cend(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<QString> jsonParseFailure(const QByteArray& utf8)
{
    if (jsonNestsDeeperThan(utf8))
        return QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonNesting);
    try {
        [[maybe_unused]] const Json parsed = Json::parse(utf8.cbegin(), utf8.cend());
        return std::nullopt;
    } catch (const Json::parse_error& error) {
        // An error byte past the end means the text ended early. Otherwise one is subtracted from
        // the reported byte, so byte 5 reports position 4.
        if (error.byte > static_cast<std::size_t>(utf8.size()))
            return QStringLiteral("Unexpected end of JSON input");
        return QStringLiteral("Unexpected token in JSON at position %1")
            .arg(error.byte > 0 ? error.byte - 1 : 0);
    }
}

std::optional<Json> parseJson(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return parseJson(text->toUtf8());
}

QString compactJson(const Json& value)
{
    // Replacement instead of throwing: numbers and keys came from our own parser, so only text could be bad.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json jsonString(const QString& text)
{
    return Json(text.toStdString());
}

std::optional<QString> stringMember(const Json& object, const char* name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<double> numberMember(const Json& object, const char* name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

} // namespace velmora
