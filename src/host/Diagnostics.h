#pragma once

#include <QString>

namespace velmora {

// Writes "velmora: " and the text as one line to standard error. Never pass secrets.
void writeDiagnostic(const QString& text);

} // namespace velmora
