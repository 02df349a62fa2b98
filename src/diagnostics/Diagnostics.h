#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// Writes the text to standard error with "velmora: " before each of its lines. Never pass secrets.
void writeDiagnostic(const QString& text);

// Sends Qt's own messages (Qt's warnings, QML errors, the UI layer's logging categories) through
// writeDiagnostic, so that every line the program writes to standard error begins with "velmora: ". For the
// composition root, before anything else runs. Returns the handler it replaced.
QtMessageHandler routeQtMessagesToDiagnostics();

} // namespace velmora
