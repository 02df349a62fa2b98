#include "RestFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The scripted peer behind TLS, with a certificate made for this test run only.
class TlsScriptedHttpPeer : public ScriptedHttpPeer {
public:
    explicit TlsScriptedHttpPeer(const QSslConfiguration& configuration)
        : ScriptedHttpPeer(makeServer(configuration), nullptr)
    {
    }
    QString httpsUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

private:
    static QTcpServer* makeServer(const QSslConfiguration& configuration)
    {
        auto* server = new QSslServer;
        server->setSslConfiguration(configuration);
        return server;
    }
};

} // namespace

// The HTTPS path end to end: a real TLS handshake on loopback, verified against a certificate that only
// this test trusts.
class TestRestTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString key = m_dir.filePath("key.pem");
        const QString certificate = m_dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
        QVERIFY2(openssl.waitForFinished(30000), "openssl did not finish");
        QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());

        QFile keyFile(key);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        m_certificates = QSslCertificate::fromPath(certificate);
        QCOMPARE(m_certificates.size(), 1);
        m_serverConfiguration = QSslConfiguration::defaultConfiguration();
        m_serverConfiguration.setLocalCertificate(m_certificates.first());
        m_serverConfiguration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        QVERIFY(!m_serverConfiguration.privateKey().isNull());
        m_clientDefault = QSslConfiguration::defaultConfiguration();
    }

    void cleanup() { QSslConfiguration::setDefaultConfiguration(m_clientDefault); }

    void aTrustedCertificateCarriesTheRequest()
    {
        QSslConfiguration trusting = m_clientDefault;
        trusting.addCaCertificates(m_certificates);
        QSslConfiguration::setDefaultConfiguration(trusting);

        TlsScriptedHttpPeer peer(m_serverConfiguration);
        QVERIFY(peer.listen());
        peer.enqueue(ScriptedHttpPeer::json(200, R"([{"id":"e1"}])"));
        RestFixture fixture(QStringLiteral("access-token"), peer.httpsUrl());
        Outcome<RestResult> outcome(fixture.client.from("TimeEntry").select("id").send());
        QVERIFY(fixture.finish(outcome));

        QVERIFY(outcome.value().ok());
        QCOMPARE(outcome.value().status, 200);
        QCOMPARE(outcome.value().data->toArray().first().toObject().value("id").toString(),
                 QStringLiteral("e1"));
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().first().target, QByteArray("/rest/v1/TimeEntry?select=id"));
        QCOMPARE(peer.requests().first().header("Authorization"),
                 std::optional<QByteArray>("Bearer access-token"));
    }

    void anUntrustedCertificateIsRefused()
    {
        TlsScriptedHttpPeer peer(m_serverConfiguration);
        QVERIFY(peer.listen());
        RestFixture fixture(QStringLiteral("access-token"), peer.httpsUrl());
        Outcome<RestResult> outcome(fixture.client.rpc("stop_timer").send());
        QTRY_VERIFY(outcome.done());

        QCOMPARE(outcome.value().status, 0);
        QVERIFY2(outcome.value().error->message.startsWith(QLatin1String("SslHandshakeFailedError: ")),
                 qPrintable(outcome.value().error->message));
        QVERIFY(peer.requests().isEmpty());
    }

private:
    QTemporaryDir m_dir;
    QList<QSslCertificate> m_certificates;
    QSslConfiguration m_serverConfiguration;
    QSslConfiguration m_clientDefault;
};

QTEST_GUILESS_MAIN(TestRestTls)
#include "test_rest_tls.moc"
