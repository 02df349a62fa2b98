/*
 * Writes each text as a single "velmora: " line to standard error and flushes at once; newlines
 * inside the text get no prefix.
 */
#include "Diagnostics.h"

#include <cstdio>

namespace velmora {

void writeDiagnostic(const QString& text)
{
    const QByteArray line = QByteArrayLiteral("velmora: ") + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace velmora
