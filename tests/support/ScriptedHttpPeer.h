#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpSocket;

namespace velmora::testing {

// An HTTP/1.1 peer on 127.0.0.1 that records every request byte for byte and answers from a script.
// Connections are kept alive, as real servers do, unless an answer says otherwise (a client's "Connection:
// close" is heeded only when asked to be). Note that Qt's network access re-sends a request once on its
// own when the connection drops before the answer, unless it cannot read the body again.
class ScriptedHttpPeer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                            // path and query, exactly as sent
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;
        int connection = 0; // which connection it came on: 1 for the first the peer accepted, and so on

        // First value of a header, matched case-insensitively; nullopt when absent.
        std::optional<QByteArray> header(const QByteArray& name) const;
        QByteArray path() const
        {
            return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        }
    };

    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
        QByteArray body;
        int delayMs = 0;             // real milliseconds before answering
        bool dropConnection = false; // close without answering
        bool closeAfter = false;     // answer, then close ("Connection: close")
    };

    static Response json(int status, const QByteArray& body, const QByteArray& reason = {});
    static Response drop() { return Response{.dropConnection = true}; }

    explicit ScriptedHttpPeer(QObject* parent = nullptr);
    ~ScriptedHttpPeer() override;

    // Listens on 127.0.0.1 on a free port (or the one given); false when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server->serverPort(); }
    QUrl url() const;

    // Answers are taken from the queue in order; when it is empty, from the handler; else 404.
    void enqueue(Response response) { m_queue.append(std::move(response)); }
    void setHandler(std::function<Response(const Request&)> handler) { m_handler = std::move(handler); }

    // Whether a client's "Connection: close" closes the connection after the answer, as most servers do.
    void setHeedsConnectionClose(bool heeds) { m_heedsConnectionClose = heeds; }

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const velmora::testing::ScriptedHttpPeer::Request& request);

protected:
    // Lets a TLS variant supply its own server.
    explicit ScriptedHttpPeer(QTcpServer* server, QObject* parent);

private:
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Response& response);

    QTcpServer* m_server;
    QList<Response> m_queue;
    std::function<Response(const Request&)> m_handler;
    QList<Request> m_requests;
    int m_connections = 0;
    bool m_heedsConnectionClose = false;
};

} // namespace velmora::testing
