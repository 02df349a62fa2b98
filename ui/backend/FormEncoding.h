#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// Encodes a query name or value as an HTML form does: ASCII letters, digits and "*-._" stay, a space
// becomes "+", everything else is percent-encoded in UTF-8.
QByteArray formEncode(const QString& text);

// Removes every white-space character that is not inside a double-quoted stretch of a column list.
QString removeWhitespaceOutsideQuotes(const QString& columns);

} // namespace velmora
