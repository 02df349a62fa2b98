#pragma once

#include "Outcome.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "ui/backend/RestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

namespace velmora::testing {

inline QCoro::Task<std::optional<QString>> readyToken(std::optional<QString> token)
{
    co_return token;
}

inline const QString kTestKey = QStringLiteral("sb_publishable_TestKeyTestKeyTestKeyTestKey0000");
inline const QByteArray kKey = kTestKey.toUtf8();
inline const QByteArray kClientInfo = "velmora-menubar/0.0.1; runtime=web";

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The headers each kind of request carries, in the order they are sent, for a signed-in user.
inline Headers readHeaders()
{
    return {{"X-Client-Info", kClientInfo},
            {"apikey", kKey},
            {"Authorization", "Bearer access-token"},
            {"Accept-Profile", "public"}};
}
inline Headers writeHeaders()
{
    return {{"X-Client-Info", kClientInfo},
            {"apikey", kKey},
            {"Authorization", "Bearer access-token"},
            {"Content-Profile", "public"},
            {"Content-Type", "application/json"}};
}
inline Headers writeReturningHeaders()
{
    return writeHeaders() +
           Headers{{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}};
}

// A port on which nothing listens, so that connecting fails at once.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A REST client wired to a scripted peer and a manual clock. The token source records the clock's time
// of every call, which is the start of every attempt.
struct RestFixture {
    ScriptedHttpPeer peer;
    ManualClock clock;
    QNetworkAccessManager network;
    std::optional<QString> token;
    QList<qint64> attemptTimes;
    RestClient client;

    explicit RestFixture(std::optional<QString> accessToken = std::nullopt, QString projectUrl = {},
                         QString publishableKey = kTestKey,
                         std::chrono::milliseconds transferDeadline = RestSettings{}.transferDeadline)
        : token(std::move(accessToken)),
          client(RestSettings{projectUrl.isEmpty() ? listeningUrl() : projectUrl, publishableKey,
                              transferDeadline},
                 network, clock, [this] {
                     attemptTimes.append(clock.nowMs());
                     return readyToken(token);
                 })
    {
    }

    // Attempt times relative to the first attempt.
    QList<qint64> attemptOffsets() const
    {
        QList<qint64> offsets;
        for (const qint64 time : attemptTimes)
            offsets.append(time - attemptTimes.value(0));
        return offsets;
    }

    // Runs the retry waits on the manual clock until the request has finished.
    template <typename T> bool finish(const Outcome<T>& outcome, int timeoutMs = 10000)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!outcome.done() && elapsed.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Millisecond steps, so that each attempt starts at the moment its wait ends.
            while (clock.activeTimerCount() > 0)
                clock.advance(1);
        }
        return outcome.done();
    }

private:
    QString listeningUrl()
    {
        peer.listen();
        return peer.url().toString();
    }
};

// The headers this client chose, without those Qt's transport adds on its own.
inline QList<QPair<QByteArray, QByteArray>> clientHeaders(const ScriptedHttpPeer::Request& request)
{
    static const QList<QByteArray> transport = {
        "host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const auto& header : request.headers)
        if (!transport.contains(header.first.toLower()))
            headers.append(header);
    return headers;
}

// Checks that the peer received exactly one request, with these bytes (the client's own headers only).
// A mismatch fails the running test; the caller has nothing left to check after it.
inline void compareSingleRequest(const ScriptedHttpPeer& peer, const QByteArray& method,
                                 const QByteArray& target,
                                 const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body)
{
    QCOMPARE(peer.requests().size(), 1);
    const auto& request = peer.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.target, target);
    QCOMPARE(clientHeaders(request), headers);
    QCOMPARE(request.body, body);
}

} // namespace velmora::testing
