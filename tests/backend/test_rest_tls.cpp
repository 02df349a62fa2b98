/*
 * Runs the REST client over HTTPS against a scripted TLS peer on loopback. It checks that a read
 * and two writes go through when the test certificate is trusted, and that the handshake is
 * refused when it isn't. Each test builds its own peer and RestFixture. The trusting tests call
 * trustByDefault, and cleanup puts the client's default TLS configuration back after every test so
 * that trust doesn't carry into the next one.
 */
#include "RestFixture.h"
#include "TlsPeer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

// The HTTPS path end to end: a real TLS handshake on loopback, verified against a certificate that only
// this test trusts.
class TestRestTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Stops the whole run at the start if the test certificate couldn't be made, and reports
        // why.
        QVERIFY2(m_certificate.failure.isEmpty(), qPrintable(m_certificate.failure));
        // Captured once, before any test has trusted the certificate, so that cleanup has this
        // untouched state to restore.
        m_clientDefault = QSslConfiguration::defaultConfiguration();
    }

    void cleanup() { QSslConfiguration::setDefaultConfiguration(m_clientDefault); }

    void aTrustedCertificateCarriesTheRequest()
    {
        m_certificate.trustByDefault();

        TlsScriptedHttpPeer peer(m_certificate.server);
        QVERIFY(peer.listen());
        // One canned 200 reply whose body is a one-element array, so the checks below can read the
        // first row's id.
        peer.enqueue(ScriptedHttpPeer::json(200, R"([{"id":"e1"}])"));
        RestFixture fixture(QStringLiteral("access-token"), peer.httpsUrl());
        Outcome<RestResult> outcome(fixture.client.from("TimeEntry").select("id").send());
        QVERIFY(fixture.finish(outcome));

        QVERIFY(outcome.value().ok());
        QCOMPARE(outcome.value().status, 200);
        QCOMPARE(outcome.value().data->toArray().first().toObject().value("id").toString(),
                 QStringLiteral("e1"));
        QCOMPARE(peer.requests().size(), 1);
        // The select turns into a query string on the table's path under /rest/v1.
        QCOMPARE(peer.requests().first().target, QByteArray("/rest/v1/TimeEntry?select=id"));
        QCOMPARE(peer.requests().first().header("Authorization"),
                 std::optional<QByteArray>("Bearer access-token"));
    }

    // A write goes out on a connection of its own: over TLS that is a handshake of its own too.
    void aTrustedCertificateCarriesWrites()
    {
        m_certificate.trustByDefault();
        TlsScriptedHttpPeer peer(m_certificate.server);
        QVERIFY(peer.listen());
        // With this the peer honours a close the client asks for. The two distinct connections
        // checked at the end then show that each write was sent on a new connection, with a new
        // handshake.
        peer.setHeedsConnectionClose(true);
        // A handler answers every request alike, unlike the one-reply queue above, since two
        // writes arrive here.
        peer.setHandler([](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::json(200, "[]"); });
        RestFixture fixture(QStringLiteral("access-token"), peer.httpsUrl());
        for (int i = 0; i < 2; ++i) {
            Outcome<RestResult> outcome(fixture.client.rpc("stop_timer").send());
            QVERIFY(fixture.finish(outcome));
            QVERIFY(outcome.value().ok());
        }
        QCOMPARE(peer.requests().size(), 2);
        QVERIFY(peer.requests()[0].connection != peer.requests()[1].connection);
    }

    void anUntrustedCertificateIsRefused()
    {
        TlsScriptedHttpPeer peer(m_certificate.server);
        QVERIFY(peer.listen());
        RestFixture fixture(QStringLiteral("access-token"), peer.httpsUrl());
        Outcome<RestResult> outcome(fixture.client.rpc("stop_timer").send());
        // There is no fixture.finish here: QTRY_VERIFY spins the event loop until the outcome
        // completes, and it fails rather than waits forever if its time limit passes.
        QTRY_VERIFY(outcome.done());

        // Status 0 means no HTTP response arrived. The peer records no request because the
        // handshake failed before any request was sent.
        QCOMPARE(outcome.value().status, 0);
        QVERIFY2(outcome.value().error->message.startsWith(QLatin1String("SslHandshakeFailedError: ")),
                 qPrintable(outcome.value().error->message));
        QVERIFY(peer.requests().isEmpty());
    }

private:
    TestCertificate m_certificate;
    QSslConfiguration m_clientDefault;
};

QTEST_GUILESS_MAIN(TestRestTls)
#include "test_rest_tls.moc"
