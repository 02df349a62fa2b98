#include "CommandOutcome.h"
#include "PrivateSecretService.h"
#include "src/keychain/KeychainCommands.h"

#include <QTest>

#include <memory>

using velmora::KeychainCommands;
using velmora::testing::PrivateSecretService;
using velmora::testing::settle;

// Runs against a keyring of its own: locking the shared one would break tests running beside this one.
class TestKeychainLocked : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_service = std::make_unique<PrivateSecretService>();
        QVERIFY2(!m_service->busAddress().isEmpty(), qPrintable(m_service->failure()));
        // Before the first keychain call, so that the process talks to the private bus only.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_service->busAddress().toUtf8());

        KeychainCommands keychain;
        const auto written = settle(keychain.set(QStringLiteral("stored"), QStringLiteral("value")));
        QVERIFY2(!written.rejection, qPrintable(written.rejection.value_or(QString())));
        QVERIFY2(m_service->lockLoginCollection(), qPrintable(m_service->failure()));
    }

    void cleanupTestCase() { m_service.reset(); }

    // A locked keyring must not pass for an empty one: the session would silently look signed out.
    void everyCommandIsRejected_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::newRow("get of a stored item") << "get"
                                              << "stored";
        QTest::newRow("get of a missing item") << "get"
                                               << "missing";
        QTest::newRow("set") << "set"
                             << "stored";
        QTest::newRow("remove") << "remove"
                                << "stored";
    }
    void everyCommandIsRejected()
    {
        QFETCH(QString, command);
        QFETCH(QString, key);
        KeychainCommands keychain;
        std::optional<QString> rejection;
        if (command == u"get")
            rejection = settle(keychain.get(key)).rejection;
        else if (command == u"set")
            rejection = settle(keychain.set(key, QStringLiteral("new"))).rejection;
        else
            rejection = settle(keychain.remove(key)).rejection;
        QVERIFY(rejection.has_value());
        QVERIFY2(rejection->contains(QStringLiteral("locked")), qPrintable(*rejection));
    }

private:
    std::unique_ptr<PrivateSecretService> m_service;
};

QTEST_GUILESS_MAIN(TestKeychainLocked)
#include "test_keychain_locked.moc"
