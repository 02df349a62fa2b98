// Prints what a write costs now that it goes out on a connection of its own with a body Qt cannot send twice,
// beside a write on a shared kept-alive connection (the way Qt sends by default, which may send it twice) and
// a read, over plain HTTP and over TLS on loopback. Asserts only that every request succeeded.
#include "TlsPeer.h"
#include "ui/backend/HttpTransport.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmora;
using namespace velmora::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 200;
const QByteArray kBody = R"({"p_entry_id":"0b6f2f4e-3c1a-4e7b-9d2a-5f1e8c7a9b10","p_hours":1.5})";

QNetworkRequest requestTo(const QString& origin)
{
    QNetworkRequest request(QUrl(origin + QStringLiteral("/rest/v1/rpc/set_running_hours")));
    request.setRawHeader("Content-Type", "application/json");
    return request;
}

QCoro::Task<bool> sharedConnectionWrite(QNetworkAccessManager& network, QString origin)
{
    QNetworkRequest request = requestTo(origin);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    std::unique_ptr<QNetworkReply> reply(network.post(request, kBody));
    co_await reply.get();
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

QCoro::Task<bool> ownConnectionWrite(HttpTransport& transport, QString origin)
{
    const HttpOutcome outcome = co_await transport.write(requestTo(origin), "POST", kBody);
    co_return outcome.answered() && outcome.status == 200;
}

QCoro::Task<bool> keptAliveRead(HttpTransport& transport, QString origin)
{
    const HttpOutcome outcome = co_await transport.get(requestTo(origin));
    co_return outcome.answered() && outcome.status == 200;
}

// Runs the request kRounds times, one after another, and prints the mean, median and 95th percentile.
bool measure(const char* name, const std::function<QCoro::Task<bool>()>& send)
{
    QList<double> ms;
    bool allOk = true;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        allOk = QCoro::waitFor(send()) && allOk;
        ms.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (const double value : ms)
        sum += value;
    std::printf("%-58s mean %6.3f ms  median %6.3f ms  p95 %6.3f ms\n", name, sum / ms.size(),
                ms[ms.size() / 2], ms[ms.size() * 95 / 100]);
    std::fflush(stdout);
    return allOk;
}

} // namespace

class BenchBackendWrites : public QObject {
    Q_OBJECT

    void compare(const QString& origin, const char* scheme)
    {
        QNetworkAccessManager network;
        HttpTransport transport(network, 30s);
        const QByteArray label = QByteArray(scheme) + ", ";
        QVERIFY(measure(label + "write on a shared kept-alive connection (may send twice)",
                        [&] { return sharedConnectionWrite(network, origin); }));
        QVERIFY(measure(label + "write on a connection of its own (at most once)",
                        [&] { return ownConnectionWrite(transport, origin); }));
        QVERIFY(measure(label + "read on a kept-alive connection",
                        [&] { return keptAliveRead(transport, origin); }));
    }

private slots:
    void http()
    {
        ScriptedHttpPeer peer;
        QVERIFY(peer.listen());
        peer.setHeedsConnectionClose(true);
        peer.setHandler([](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::json(200, "[]"); });
        compare(peer.url().toString(), "HTTP");
    }

    void https()
    {
        const TestCertificate certificate;
        QVERIFY2(certificate.failure.isEmpty(), qPrintable(certificate.failure));
        certificate.trustByDefault();
        TlsScriptedHttpPeer peer(certificate.server);
        QVERIFY(peer.listen());
        peer.setHeedsConnectionClose(true);
        peer.setHandler([](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::json(200, "[]"); });
        compare(peer.httpsUrl(), "HTTPS");
    }
};

QTEST_GUILESS_MAIN(BenchBackendWrites)
#include "bench_backend_writes.moc"
