#pragma once

#include "CssColor.h"
#include "Records.h"

namespace velmora {

// Grey 400: the dot of a project whose colour and client's colour are both unreadable.
inline const QColor kUnreadableProjectColor{0x9c, 0xa3, 0xaf};

// A project shows in its own colour, or in its client's when it has none; a colour that cannot be read
// counts as none.
inline QColor projectColor(const Project& project)
{
    if (const auto own = parseCssColor(project.color.value_or(QString())))
        return *own;
    return parseCssColor(project.client.color).value_or(kUnreadableProjectColor);
}

} // namespace velmora
