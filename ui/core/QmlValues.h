#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace velmora {

// QML's null and undefined mean "no text" (for example no note).
inline std::optional<QString> optionalText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace velmora
