#include "Diagnostics.h"

#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace velmora {

namespace {

void writeQtMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const bool ownCategory = context.category && std::strcmp(context.category, "default") != 0;
    writeDiagnostic(ownCategory ? QString::fromUtf8(context.category) + QStringLiteral(": ") + message
                                : message);
}

} // namespace

void writeDiagnostic(const QString& text)
{
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    const QList<QByteArray> lines = bytes.split('\n');
    // A text that ends its last line itself gets no empty line after it.
    const qsizetype count = lines.size() > 1 && lines.last().isEmpty() ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray& line = lines[i];
        out += QByteArrayLiteral("velmora: ") + (line.endsWith('\r') ? line.chopped(1) : line) + '\n';
    }
    // One write for the whole text, so that lines of other threads do not land between its lines.
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stderr);
    std::fflush(stderr);
}

QtMessageHandler routeQtMessagesToDiagnostics()
{
    return qInstallMessageHandler(writeQtMessage);
}

} // namespace velmora
