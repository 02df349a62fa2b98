/*
 * Finds a loopback port that is free right now, and checks or waits for a listener on a port by
 * reading the kernel's TCP table rather than by binding. waitUntilListening polls isListening.
 */
#include "ListeningPorts.h"

#include "ProcFigures.h"

#include <QList>
#include <QTcpServer>
#include <QTest>

namespace velmora::testing {

quint16 freeLoopbackPort()
{
    // The server closes when it leaves scope, so the port is free again, though another process
    // may take it before the test binds it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("no free loopback port");
    return server.serverPort();
}

bool isListening(quint16 port)
{
    const QByteArray table = readProcFile(QStringLiteral("/proc/net/tcp"));
    if (table.isEmpty())
        qFatal("cannot read /proc/net/tcp");
    // The local-address column gives the port as four uppercase, zero-padded hex digits; e.g. port
    // 80 gives 0050 and 8080 gives 1F90.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QList<QByteArray> lines = table.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "sl local_address rem_address st ...", state 0A is LISTEN.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}

bool waitUntilListening(quint16 port)
{
    return QTest::qWaitFor([port] { return isListening(port); }, 10'000);
}

} // namespace velmora::testing
