#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace velmora {

// Reads a colour as the backend stores it, in CSS notation: #rgb, #rgba, #rrggbb, #rrggbbaa (alpha last,
// unlike Qt's own #aarrggbb), rgb()/rgba(), hsl()/hsla() and the named colours. Nothing when it cannot be
// read.
std::optional<QColor> parseCssColor(const QString& text);

} // namespace velmora
