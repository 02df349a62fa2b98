#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmora {

// Request bodies keep their members in the order they were given.
using OrderedJson = nlohmann::ordered_json;

// Compact JSON text: no white space between tokens, numbers in the shortest form that reads back as the
// same double (a whole number without a fraction: 2, not 2.0).
QByteArray compactJsonText(const OrderedJson& value);

// Any JSON text (an object, an array or a bare value) as a QJsonValue; nullopt when it is not JSON.
// Whole numbers keep all their digits. Text nested deeper than kMaxJsonNesting counts as not JSON.
std::optional<QJsonValue> parseJsonText(const QByteArray& text);

} // namespace velmora
