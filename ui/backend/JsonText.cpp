/*
 * Turns request values into compact JSON text, and answer text into Qt JSON values, with
 * nlohmann's parser in between. compactJsonText first rewrites whole-valued doubles as integers
 * and then dumps the result. parseJsonText screens the text for depth before it parses and
 * converts.
 */
#include "JsonText.h"

#include "JsonNesting.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace velmora {

namespace {

// 2^53: up to here every whole double has an exact integer twin.
constexpr double kLargestExactWhole = 9007199254740992.0;

// Rebuilds the tree with each float that is a whole number within ±2^53 turned into an integer, so
// 2.0 is written as 2. Negative zero stays a float so its sign survives, and 1e300 stays a float
// because it is past the bound.
OrderedJson withWholeNumbersAsIntegers(const OrderedJson& value)
{
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number &&
            std::fabs(number) <= kLargestExactWhole && !(number == 0 && std::signbit(number)))
            return static_cast<std::int64_t>(number);
        return value;
    }
    if (value.is_array()) {
        OrderedJson out = OrderedJson::array();
        for (const auto& element : value)
            out.push_back(withWholeNumbersAsIntegers(element));
        return out;
    }
    if (value.is_object()) {
        OrderedJson out = OrderedJson::object();
        for (const auto& [key, member] : value.items())
            out[key] = withWholeNumbersAsIntegers(member);
        return out;
    }
    return value;
}

QJsonValue toQJsonValue(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return QJsonValue(QJsonValue::Null);
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return static_cast<qint64>(value.get<std::int64_t>());
    // An unsigned number above the qint64 maximum can only be carried as a double, which rounds
    // it.
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(number);
        return static_cast<double>(number);
    }
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
        QJsonArray array;
        for (const auto& element : value)
            array.append(toQJsonValue(element));
        return array;
    }
    case nlohmann::json::value_t::object: {
        QJsonObject object;
        for (const auto& [key, member] : value.items())
            object.insert(QString::fromStdString(key), toQJsonValue(member));
        return object;
    }
    // These types never come from parsing text, so they end as Undefined.
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

QByteArray compactJsonText(const OrderedJson& value)
{
    // Indent -1 gives the compact form, and the replace handler writes invalid UTF-8 in strings as
    // U+FFFD instead of throwing.
    const std::string text =
        withWholeNumbersAsIntegers(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

std::optional<QJsonValue> parseJsonText(const QByteArray& text)
{
    // This runs before parsing, so the recursive conversion below never sees more than
    // kMaxJsonNesting levels.
    if (jsonNestsDeeperThan(text))
        return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value instead of throwing.
    const auto parsed = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return toQJsonValue(parsed);
}

} // namespace velmora
