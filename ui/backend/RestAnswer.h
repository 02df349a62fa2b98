#pragma once

#include "RestResult.h"

#include <QByteArray>

namespace velmora {

// What the caller asked the answer to be.
enum class RestExpectation {
    Any,         // whatever the server sends (rows for a read)
    Single,      // exactly one row, as an object (the server enforces it)
    MaybeSingle, // at most one row: the row object, or nothing
};

// Makes the result of an answer that came, from its status line and body.
RestResult readRestAnswer(int status, const QString& statusText, const QByteArray& body,
                          RestExpectation expectation);

// The result when no answer came: `kind` names the failure ("FetchError" when empty).
RestResult transportFailureResult(const QString& kind, const QString& description, const QString& details);

} // namespace velmora
