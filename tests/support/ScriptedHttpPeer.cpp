/*
 * Minimal HTTP/1.1 server on loopback whose replies a test scripts. Each accepted connection gets
 * a sequential number, stored as a socket property. Each readyRead appends bytes to a per-socket
 * buffer kept in another property. Every complete request in the buffer is parsed, recorded and
 * emitted, then answered from the response queue first, then the handler, else a 404. Responses
 * may be delayed, may drop the connection, or may close it after writing.
 */
#include "ScriptedHttpPeer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace velmora::testing {

namespace {
// Dynamic property names under which each socket carries its unparsed bytes and its connection
// number, so no separate map per socket is needed.
const char* kBufferProperty = "velmoraBuffer";
const char* kConnectionProperty = "velmoraConnection";
} // namespace

// Names match case-insensitively; with repeated headers the first one wins.
std::optional<QByteArray> ScriptedHttpPeer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

ScriptedHttpPeer::Response ScriptedHttpPeer::json(int status, const QByteArray& body,
                                                  const QByteArray& reason)
{
    Response response;
    response.status = status;
    // An empty reason becomes OK for 200 and a generic word for any other status.
    response.reason = reason.isEmpty() ? (status == 200 ? QByteArray("OK") : QByteArray("Status")) : reason;
    response.body = body;
    return response;
}

ScriptedHttpPeer::ScriptedHttpPeer(QObject* parent) : ScriptedHttpPeer(new QTcpServer, parent) {}

// Parenting makes the peer own the server, so the server is deleted with it.
ScriptedHttpPeer::ScriptedHttpPeer(QTcpServer* server, QObject* parent) : QObject(parent), m_server(server)
{
    m_server->setParent(this);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpPeer::onNewConnection);
}

ScriptedHttpPeer::~ScriptedHttpPeer() = default;

bool ScriptedHttpPeer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QUrl ScriptedHttpPeer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void ScriptedHttpPeer::onNewConnection()
{
    // Drains every pending connection, and handles bytes that arrived before readyRead was
    // connected, since those alone would raise no new signal.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Numbers start at 1 and count every connection this peer accepted.
        socket->setProperty(kConnectionProperty, ++m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

void ScriptedHttpPeer::onReadable(QTcpSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    for (;;) {
        // Loops because one read may hold several requests; an incomplete head or body stays in
        // the buffer for the next read.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype contentLength = 0;
        // Lines were split on LF, so a trailing CR is removed; lines with no name before a colon
        // are skipped. Content-Length defaults to 0, and the last such header wins.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // E.g. a head ending at index 50 with Content-Length 10 needs 64 bytes: 50, plus 4 for the
        // blank line, plus 10.
        const qsizetype total = headEnd + 4 + contentLength;
        if (buffer.size() < total)
            break;
        request.body = buffer.mid(headEnd + 4, contentLength);
        request.connection = socket->property(kConnectionProperty).toInt();
        buffer.remove(0, total);
        m_requests.append(request);
        emit requestReceived(request);

        Response response;
        // Each queued response is used once, in order, before the handler is consulted.
        if (!m_queue.isEmpty())
            response = m_queue.takeFirst();
        else if (m_handler)
            response = m_handler(request);
        else
            response = json(404, "{}", "Not Found");
        // Only when heeding is on does a client's Connection: close make the peer close after
        // replying.
        if (m_heedsConnectionClose &&
            request.header("Connection").value_or(QByteArray()).compare("close", Qt::CaseInsensitive) == 0)
            response.closeAfter = true;
        if (response.delayMs > 0) {
            // The socket is guarded by QPointer because it may disconnect and be deleted during
            // the delay. Replies with different delays can leave in a different order than their
            // requests.
            QTimer::singleShot(response.delayMs, this,
                               [this, socket = QPointer<QTcpSocket>(socket), response] {
                                   if (socket)
                                       answer(socket, response);
                               });
        } else {
            answer(socket, response);
        }
    }
    // Unparsed bytes are kept for the next readyRead.
    socket->setProperty(kBufferProperty, buffer);
}

void ScriptedHttpPeer::answer(QTcpSocket* socket, const Response& response)
{
    // abort resets the connection without sending a reply.
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Content-Length is always computed from the body, after any scripted headers.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (response.closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n" + response.body;
    socket->write(out);
    // disconnectFromHost closes only after the written bytes have been sent.
    if (response.closeAfter)
        socket->disconnectFromHost();
}

} // namespace velmora::testing
