#include "CommandOutcome.h"
#include "PrivateSecretService.h"
#include "src/keychain/KeychainCommands.h"

#include <QTest>

#include <memory>

using velmora::KeychainCommands;
using velmora::testing::PrivateSecretService;
using velmora::testing::settle;

// A session bus without any Secret Service: every command must fail with a reason, never hang or pass for
// an empty keychain.
class TestKeychainUnavailable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_service = std::make_unique<PrivateSecretService>(PrivateSecretService::Keyring::Absent);
        QVERIFY2(!m_service->busAddress().isEmpty(), qPrintable(m_service->failure()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_service->busAddress().toUtf8());
    }

    void cleanupTestCase() { m_service.reset(); }

    void everyCommandIsRejected_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("get") << "get";
        QTest::newRow("set") << "set";
        QTest::newRow("remove") << "remove";
    }
    void everyCommandIsRejected()
    {
        QFETCH(QString, command);
        KeychainCommands keychain;
        const QString key = QStringLiteral("key");
        std::optional<QString> rejection;
        if (command == u"get")
            rejection = settle(keychain.get(key)).rejection;
        else if (command == u"set")
            rejection = settle(keychain.set(key, QStringLiteral("value"))).rejection;
        else
            rejection = settle(keychain.remove(key)).rejection;
        QVERIFY(rejection.has_value());
        // The reason names what is missing, so that the user can act on it.
        QVERIFY2(rejection->contains(QStringLiteral("org.freedesktop.secrets")), qPrintable(*rejection));
    }

private:
    std::unique_ptr<PrivateSecretService> m_service;
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "test_keychain_unavailable.moc"
