#pragma once

#include "RestResult.h"

#include <QString>

namespace velmora {

// The sentence the popover shows for a failed request; `fallback` names the operation that failed.
QString queryErrorMessage(const RestError& error, const QString& fallback);

// No answer came (status 0), or a gateway said the service behind it is away (502, 503, 504).
bool backendUnreachable(const RestResult& result);

} // namespace velmora
