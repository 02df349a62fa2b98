// The stand-in as a process: its own instances over the running stand-in's database, to check what
// only a start-up decides (test-mode controls present or absent, settings at run time, clean stop on
// SIGTERM, refusing a bad configuration).
#include "tests/devstack/gateway_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora::testing;

class TestGatewayProcess : public QObject {
    Q_OBJECT

private:
    std::optional<StandinEnvironment> m_environment = standinEnvironment();
    QString m_conf; // the running stand-in's configuration
    // Holds every configuration file written during the run; the data-driven cases give each row
    // its own file name where their instances differ.
    QTemporaryDir m_dir;

    // A copy of the running stand-in's configuration with other settings; returns its path.
    QString configuration(const QMap<QString, QString>& changes, const QString& name)
    {
        return writeStandinConfiguration(m_conf, changes, m_dir.filePath(name));
    }

    // Starts an instance and waits until it answers; the caller owns the process.
    std::unique_ptr<QProcess> start(const QString& configPath, quint16 port)
    {
        return startStandin(QStringLiteral(VELMORA_STANDIN_EXECUTABLE), configPath, port, m_environment->key);
    }

private slots:
    void initTestCase() { VELMORA_REQUIRE_STANDIN_CONFIGURATION(m_environment, m_conf); }

    void testControlsExistOnlyInTestMode_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::newRow("test mode") << true;
        QTest::newRow("normal") << false;
    }

    void testControlsExistOnlyInTestMode()
    {
        QFETCH(bool, testMode);
        const quint16 port = freePort();
        const QString path = configuration({{"listen_port", QString::number(port)},
                                            {"test_mode", testMode ? "1" : "0"},
                                            {"auto_sign_in", ""}},
                                           testMode ? "test.conf" : "normal.conf");
        const auto process = start(path, port);
        QVERIFY(process);
        // Kept in a unique_ptr so the client, and its keep-alive connections, can be destroyed
        // before the instance is terminated.
        auto client = std::make_unique<StandinHttp>(
            StandinEnvironment{QStringLiteral("http://127.0.0.1:%1").arg(port), m_environment->key, {}});
        StandinHttp& http = *client;
        const Headers json{{"Content-Type", "application/json"}};

        const HttpAnswer fault = http.send("POST", "/__standin/faults", json,
                                           R"({"path_prefix":"/rest/v1/GatewayProcessProbe","status":503})");
        // Outside test mode the control path does not exist, so the same table request falls
        // through to the normal REST answer of 400 for an unknown table.
        QCOMPARE(fault.status, testMode ? 201 : 404);
        QCOMPARE(http.send("GET", "/rest/v1/GatewayProcessProbe").status, testMode ? 503 : 400);
        // Without a prefix every fault goes.
        http.send("POST", "/__standin/faults", json,
                  R"({"path_prefix":"/rest/v1/GatewayProcessProbe","status":503})");
        // The fault added again just above must be gone after this, so the probe answers 400 in
        // both modes.
        QCOMPARE(http.send("DELETE", "/__standin/faults").status, testMode ? 204 : 404);
        QCOMPARE(http.send("GET", "/rest/v1/GatewayProcessProbe").status, 400);

        // A token lifetime asked for per request counts only in test mode.
        Fixture fixture(m_environment->pgConninfo);
        const QString user = fixture.createUser("Process");
        // A lifetime of -10 seconds yields a negative expires_in only when test mode honours the
        // header; otherwise the configured lifetime applies.
        const Session session = signIn(http, user, {{"X-Standin-Access-Token-Ttl", "-10"}});
        QCOMPARE(session.answer.value("expires_in").toInt() < 0, testMode);

        const HttpAnswer settings =
            http.send("POST", "/__standin/settings", json, R"({"access_token_ttl":120})");
        QCOMPARE(settings.status, testMode ? 204 : 404);
        // After the settings call, a sign-in without the header gets 120 seconds only in test
        // mode.
        QCOMPARE(signIn(http, user).answer.value("expires_in").toInt() == 120, testMode);

        // Open keep-alive connections would hold the stop up until they time out.
        client.reset();
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    void autoSignInSettingSkipsThePage()
    {
        Fixture fixture(m_environment->pgConninfo);
        const QString user = fixture.createUser("Auto");
        // The e-mail address is what the auto_sign_in setting names, so it is read from the user
        // row just created.
        const std::string email =
            fixture.sql()
                .exec("select email from auth.users where id = $1::uuid", {user.toStdString()})
                .text(0, 0);
        const quint16 port = freePort();
        const auto process = start(configuration({{"listen_port", QString::number(port)},
                                                  {"test_mode", "0"},
                                                  {"auto_sign_in", QString::fromStdString(email)}},
                                                 "auto.conf"),
                                   port);
        QVERIFY(process);
        HttpAnswer answer;
        {
            // Scoped so the client's connections close before terminate(), for the same reason as
            // in the test-mode case.
            StandinHttp http({QStringLiteral("http://127.0.0.1:%1").arg(port), m_environment->key, {}});
            answer = http.send("GET", authorizeTarget(Pkce::make()), {}, {}, false);
        }
        // A redirect carrying a code in its Location means the authorize request was answered
        // without a sign-in page.
        QCOMPARE(answer.status, 302);
        QVERIFY(!queryValue(QString::fromUtf8(answer.header("Location").value_or("")), "code").isEmpty());
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
    }

    // Two test runs on one machine may pick the same port: the later stand-in must fail to start rather
    // than share the port and take some of the other's connections.
    void aTakenPortFailsTheStart()
    {
        const quint16 port = freePort();
        const QString path = configuration({{"listen_port", QString::number(port)}}, "first.conf");
        const auto first = start(path, port);
        QVERIFY(first);

        QProcess second;
        // Started directly rather than through start(), because the second instance is expected to
        // exit, never to answer.
        second.start(QStringLiteral(VELMORA_STANDIN_EXECUTABLE), {"--config", path});
        // Still running after ten seconds means it is listening alongside the first; it is killed
        // so it does not outlive the case.
        const bool ended = second.waitForFinished(10000);
        if (!ended) {
            second.kill();
            second.waitForFinished();
        }
        // The first instance is stopped before the checks, since a failing check returns from the
        // case at once.
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        QVERIFY2(ended, "a second stand-in started on a port that another one listens on");
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains("cannot listen"));
    }

    void refusesABadConfiguration_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("no secret file") << "jwt_secret_file"
                                        << "/nonexistent/jwt_secret";
        QTest::newRow("database refuses the password") << "pg_conninfo"
                                                       << "host=127.0.0.1 port=1 dbname=velmora user=standin "
                                                          "password=SecretThatMustNotShow";
        QTest::newRow("bad port") << "listen_port"
                                  << "http";
    }

    void refusesABadConfiguration()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Each row gets a free port so that a taken port is not what makes the start fail; the
        // "bad port" row replaces it.
        QMap<QString, QString> changes{{"listen_port", QString::number(freePort())}};
        changes.insert(key, value);
        QProcess process;
        process.start(QStringLiteral(VELMORA_STANDIN_EXECUTABLE),
                      {"--config", configuration(changes, "bad.conf")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY(errors.startsWith("velmora-standin: "));
        // The password given in pg_conninfo must not be echoed when the database connection fails.
        QVERIFY(!errors.contains("SecretThatMustNotShow"));
    }
};

QTEST_GUILESS_MAIN(TestGatewayProcess)
#include "test_gateway_process.moc"
