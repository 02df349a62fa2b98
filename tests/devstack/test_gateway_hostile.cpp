// The stand-in under what any program on the machine can send it: bodies nested deep, bytes that are not
// UTF-8, control characters in paths, slow and idle connections, and a burst of connections. It runs as an
// instance of this test's own over the running stand-in's database, so that a fault that brings it down
// takes no other test's stand-in with it.
#include "tests/devstack/gateway_test_support.h"
#include "tests/devstack/raw_http.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <thread>

using namespace velmora::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int nestingOfAnAttack = 100000;

QByteArray nestedArray(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

class TestGatewayHostile : public QObject {
    Q_OBJECT

private:
    std::optional<StandinEnvironment> m_environment = standinEnvironment();
    QString m_conf; // the running stand-in's configuration
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_standin;

    QString logPath() const { return m_dir.filePath("standin.log"); }

    QByteArray request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {}) const
    {
        QByteArray text = method + " " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + m_environment->key +
                          "\r\nConnection: close\r\n";
        if (!body.isEmpty())
            text += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n";
        return text + "\r\n" + body;
    }

    RawAnswer health(std::chrono::milliseconds limit = 5s) const
    {
        return exchangeOnce(m_port, request("GET", "/auth/v1/health"), limit);
    }

private slots:
    void initTestCase() { VELMORA_REQUIRE_STANDIN_CONFIGURATION(m_environment, m_conf); }

    // A request that brought the instance down fails its own case; the next case gets a new instance.
    void init()
    {
        if (m_standin && health().status == 200)
            return;
        if (m_standin) {
            m_standin->kill();
            m_standin->waitForFinished();
        }
        m_port = freePort();
        m_standin = startStandin(QStringLiteral(VELMORA_STANDIN_EXECUTABLE),
                                 writeStandinConfiguration(m_conf, {{"listen_port", QString::number(m_port)}},
                                                           m_dir.filePath("standin.conf")),
                                 m_port, m_environment->key, logPath());
        QVERIFY(m_standin);
    }

    void cleanupTestCase()
    {
        if (!m_standin)
            return;
        m_standin->terminate();
        QVERIFY(m_standin->waitForFinished(10000));
    }

    void hostileRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code"); // "code" of a REST error, "error_code" of an auth one

        const QByteArray deep = nestedArray(nestingOfAnAttack);
        const QByteArray noRow = "?id=eq.00000000-0000-0000-0000-000000000000";
        QTest::newRow("insert nested deep") << QByteArray("POST") << QByteArray("/rest/v1/Project")
                                            << R"({"name":)" + deep + "}" << 400 << "PGRST102";
        QTest::newRow("update nested deep") << QByteArray("PATCH") << "/rest/v1/Project" + noRow
                                            << R"({"name":)" + deep + "}" << 400 << "PGRST102";
        QTest::newRow("function call nested deep")
            << QByteArray("POST") << QByteArray("/rest/v1/rpc/stop_timer") << R"({"p_user_id":)" + deep + "}"
            << 400 << "PGRST102";
        QTest::newRow("code exchange nested deep")
            << QByteArray("POST") << QByteArray("/auth/v1/token?grant_type=pkce")
            << R"({"auth_code":)" + deep + R"(,"code_verifier":"x"})" << 400 << "validation_failed";
        QTest::newRow("refresh nested deep")
            << QByteArray("POST") << QByteArray("/auth/v1/token?grant_type=refresh_token")
            << R"({"refresh_token":)" + deep + "}" << 400 << "validation_failed";
        QTest::newRow("nesting just within the limit")
            << QByteArray("POST") << QByteArray("/rest/v1/rpc/stop_timer")
            << R"({"p_user_id":)" + nestedArray(63) + "}" << 400 << "22P02";

        QTest::newRow("table name not UTF-8")
            << QByteArray("GET") << QByteArray("/rest/v1/Pro%FF%FEject") << QByteArray() << 400 << "PGRST205";
        QTest::newRow("select not UTF-8")
            << QByteArray("GET") << QByteArray("/rest/v1/Project?select=id,%C3%28") << QByteArray() << 400
            << "PGRST100";
        QTest::newRow("order not UTF-8") << QByteArray("GET") << QByteArray("/rest/v1/Project?order=%FF.desc")
                                         << QByteArray() << 400 << "42703";
        QTest::newRow("filter column not UTF-8")
            << QByteArray("GET") << QByteArray("/rest/v1/Project?%FF=eq.1") << QByteArray() << 400 << "42703";
        QTest::newRow("filter value not UTF-8")
            << QByteArray("GET") << QByteArray("/rest/v1/Project?name=eq.%FF") << QByteArray() << 400
            << "22021";
        QTest::newRow("function name not UTF-8") << QByteArray("POST") << QByteArray("/rest/v1/rpc/stop%FF")
                                                 << QByteArray("{}") << 404 << "PGRST202";
        QTest::newRow("body text not UTF-8") << QByteArray("POST") << QByteArray("/rest/v1/Project")
                                             << QByteArray("{\"name\":\"\xff\"}") << 400 << "PGRST102";

        QTest::newRow("control characters in a table name")
            << QByteArray("GET") << QByteArray("/rest/v1/Pro%0D%0A%00ject") << QByteArray() << 400
            << "PGRST205";
    }

    void hostileRequestsAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const RawAnswer answer = exchangeOnce(m_port, request(method, target, body), 10s);
        QCOMPARE(answer.status, status);
        QJsonParseError parse{};
        const QJsonObject error = QJsonDocument::fromJson(answer.body, &parse).object();
        QCOMPARE(parse.error, QJsonParseError::NoError);
        if (target.startsWith("/rest/")) {
            for (const char* member : {"code", "message", "details", "hint"})
                QVERIFY2(error.contains(member), member);
            QCOMPARE(error.value("code").toString(), code);
        } else {
            QCOMPARE(error.value("error_code").toString(), code);
        }
        QCOMPARE(health().status, 200);
    }

    // A "%0A" in a path must not start a line of the log that looks like one of the stand-in's own.
    void pathsCannotForgeLogLines()
    {
        const RawAnswer answer = exchangeOnce(
            m_port, request("GET", "/auth/v1/nowhere%0Avelmora-standin:%20GET%20/forged%20200%5Cx0A"), 5s);
        QCOMPARE(answer.status, 404);

        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QVERIFY(!lines.contains("velmora-standin: GET /forged 200\\x0A"));
        QVERIFY(!lines.contains("velmora-standin: GET /forged 200\\x0A 404"));
        QVERIFY(lines.contains(
            "velmora-standin: GET /auth/v1/nowhere\\x0Avelmora-standin: GET /forged 200\\x5Cx0A 404"));
    }

    // Clients that open connections and send nothing, or a header byte now and then, must not keep others
    // from being answered; a request trickled in is cut off at its deadline.
    void slowAndIdleClientsDoNotStarveOthers()
    {
        constexpr int slowCount = 8;
        constexpr int idleCount = 8;
        const QByteArray trickled = request("GET", "/auth/v1/health");
        std::vector<velmora::UniqueFd> slow;
        std::vector<velmora::UniqueFd> idle;
        int error = 0;
        for (int i = 0; i < slowCount; ++i) {
            slow.push_back(connectLoopback(m_port, error));
            QVERIFY(slow.back().valid());
        }
        for (int i = 0; i < idleCount; ++i) {
            idle.push_back(connectLoopback(m_port, error));
            QVERIFY(idle.back().valid());
        }

        // One byte of the request every two seconds on each slow connection, until the stand-in ends them
        // (its answer or its close makes them readable) or twenty seconds passed.
        const auto started = Clock::now();
        std::vector<Clock::duration> endedAfter(slowCount, Clock::duration::max());
        std::thread feeder([&] {
            for (qsizetype sent = 0; Clock::now() - started < 20s; ++sent) {
                bool open = false;
                for (int i = 0; i < slowCount; ++i) {
                    if (endedAfter[i] != Clock::duration::max())
                        continue;
                    char byte = 0;
                    if (::recv(slow[i].get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) >= 0 ||
                        (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        endedAfter[i] = Clock::now() - started;
                        continue;
                    }
                    open = true;
                    ::send(slow[i].get(), trickled.constData() + (sent % trickled.size()), 1, MSG_NOSIGNAL);
                }
                if (!open)
                    return;
                for (int tick = 0; tick < 20 && Clock::now() - started < 20s; ++tick)
                    std::this_thread::sleep_for(100ms);
            }
        });

        // Meanwhile others ask for the health every half second for four seconds.
        QList<int> statuses;
        QStringList times;
        double slowest = 0;
        while (Clock::now() - started < 4s) {
            const auto asked = Clock::now();
            const RawAnswer answer = health(3s);
            statuses << answer.status;
            slowest = std::max(slowest, milliseconds(Clock::now() - asked));
            times << QString::number(milliseconds(Clock::now() - asked), 'f', 1);
            std::this_thread::sleep_for(500ms);
        }
        feeder.join();
        QStringList ends;
        for (const auto& after : endedAfter)
            ends << (after == Clock::duration::max() ? QStringLiteral("open")
                                                     : QString::number(milliseconds(after) / 1000, 'f', 1));
        qInfo("health answered in ms: %s (slowest %.1f); slow connections ended after s: %s",
              qPrintable(times.join(' ')), slowest, qPrintable(ends.join(' ')));

        QVERIFY(!statuses.isEmpty());
        QCOMPARE(statuses.count(200), statuses.size());
        // The whole request's deadline is ten seconds from its first byte.
        for (const auto& after : endedAfter)
            QVERIFY2(after < 20s, "a request trickled in byte by byte was never cut off");
    }

    // The kernel's own account of the listening socket: room for a burst of new connections, where a
    // backlog of 5 makes clients wait a second for their SYN to be sent again.
    void listensWithRoomForABurst()
    {
        QProcess ss;
        ss.start(QStringLiteral("ss"), {"-ltnH", QStringLiteral("sport = :%1").arg(m_port)});
        if (!ss.waitForStarted())
            QSKIP("ss (iproute2) is not installed");
        QVERIFY(ss.waitForFinished(5000));
        // "LISTEN 0 1024 127.0.0.1:port 0.0.0.0:*": the third column is the backlog.
        const QByteArray line = ss.readAllStandardOutput().simplified();
        const QList<QByteArray> fields = line.split(' ');
        QVERIFY2(fields.size() >= 3, line.constData());
        QVERIFY2(fields[2].toInt() >= 128, line.constData());
    }

    // 2,000 requests, 50 at a time, each on a connection of its own: none refused or reset.
    void burstOfConnectionsIsServedWithoutResets()
    {
        constexpr int clients = 50;
        constexpr int requestsEach = 40;
        const QByteArray ask = request("GET", "/auth/v1/health");
        std::vector<std::vector<double>> latencies(clients);
        std::vector<QList<int>> failures(clients); // errno, or the status when it was not 200
        const auto started = Clock::now();
        std::vector<std::thread> threads;
        for (int client = 0; client < clients; ++client) {
            threads.emplace_back([&, client] {
                for (int i = 0; i < requestsEach; ++i) {
                    const auto asked = Clock::now();
                    const RawAnswer answer = exchangeOnce(m_port, ask, 10s);
                    latencies[client].push_back(milliseconds(Clock::now() - asked));
                    if (answer.status != 200)
                        failures[client] << (answer.error != 0 ? answer.error : answer.status);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        const double total = milliseconds(Clock::now() - started);

        std::vector<double> all;
        QMap<int, int> failed; // how often each errno or status came
        for (int client = 0; client < clients; ++client) {
            all.insert(all.end(), latencies[client].begin(), latencies[client].end());
            for (const int failure : failures[client])
                ++failed[failure];
        }
        std::sort(all.begin(), all.end());
        const auto at = [&all](double share) {
            return all[static_cast<std::size_t>(share * (all.size() - 1))];
        };
        QStringList failedText;
        for (auto it = failed.begin(); it != failed.end(); ++it)
            failedText << QStringLiteral("%1 times %2").arg(it.value()).arg(it.key());
        qInfo("%zu requests, %d at a time, in %.0f ms: p50 %.1f ms, p99 %.1f ms, max %.1f ms; failed (errno "
              "or status): %s",
              all.size(), clients, total, at(0.5), at(0.99), all.back(),
              failed.isEmpty() ? "none" : qPrintable(failedText.join(", ")));
        QVERIFY2(failed.isEmpty(), "connections were refused or reset, or requests went unanswered");
        QCOMPARE(health().status, 200);
    }
};

QTEST_GUILESS_MAIN(TestGatewayHostile)
#include "test_gateway_hostile.moc"
