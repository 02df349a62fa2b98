#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::testing {

// Reads a file of /proc whole; empty when it cannot be read.
QByteArray readProcFile(const QString& path);

// The number after "Name:" in a /proc status-like text (its first word), or 0.
qint64 procField(const QByteArray& text, const QByteArray& name);

// Resident memory in KiB of a process ("self" for this one), or 0 when it cannot be read.
qint64 residentKiB(const QString& pid = QStringLiteral("self"));

} // namespace velmora::testing
