#pragma once

#include "tests/support/ScriptedHttpPeer.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

namespace velmora::testing {

// The scripted peer behind TLS.
class TlsScriptedHttpPeer : public ScriptedHttpPeer {
public:
    // Hands the base class a QSslServer in place of a plain TCP server, so the same scripted
    // handling runs behind TLS.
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

// A certificate for 127.0.0.1 made for this run only, and the server configuration that presents it.
struct TestCertificate {
    // Holds the key and certificate files. QTemporaryDir removes its directory when the struct is
    // destroyed.
    QTemporaryDir dir;
    QList<QSslCertificate> certificates;
    QSslConfiguration server;
    // When it is not empty, the later members may be left at their defaults, because construction
    // stops at the first failure.
    QString failure; // empty when it was made

    TestCertificate()
    {
        const QString key = dir.filePath("key.pem");
        const QString certificate = dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
        // Either a 30-second timeout or a non-zero exit stops construction, with openssl's error
        // output kept as the reason.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            failure = QString::fromUtf8("openssl failed: " + openssl.readAllStandardError());
            return;
        }
        QFile keyFile(key);
        keyFile.open(QIODevice::ReadOnly);
        certificates = QSslCertificate::fromPath(certificate);
        // Starts from the process default so the server keeps the default TLS settings and only
        // adds its own certificate and key.
        server = QSslConfiguration::defaultConfiguration();
        // The file must hold exactly one certificate. Anything else is reported as failure.
        if (certificates.size() != 1) {
            failure = QStringLiteral("no certificate");
            return;
        }
        server.setLocalCertificate(certificates.first());
        // The key is read as PEM with the EC algorithm. A key that cannot be parsed comes back
        // null, which the next check turns into a failure.
        server.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        if (server.privateKey().isNull())
            failure = QStringLiteral("no private key");
    }

    // Makes the program's default TLS configuration trust the certificate.
    void trustByDefault() const
    {
        // Only configurations taken from the default after this call trust the certificate. So
        // call it before the clients under test build their requests.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
};

} // namespace velmora::testing
