/*
 * Reads /proc text files and pulls numeric fields out of them, such as a process's resident
 * memory.
 */
#include "ProcFigures.h"

#include <QFile>

namespace velmora::testing {

QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 procField(const QByteArray& text, const QByteArray& name)
{
    // Takes the first word after the colon; e.g. "VmRSS:   12345 kB" gives 12345, and a missing or
    // non-numeric field gives 0.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 residentKiB(const QString& pid)
{
    return procField(readProcFile(QStringLiteral("/proc/%1/status").arg(pid)), "VmRSS");
}

} // namespace velmora::testing
