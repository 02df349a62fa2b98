#pragma once

#include "RestResult.h"

#include <QString>

namespace velmora {

// The sentence the popover shows for a failed request; `fallback` names the operation that failed.
QString queryErrorMessage(const RestError& error, const QString& fallback);

} // namespace velmora
