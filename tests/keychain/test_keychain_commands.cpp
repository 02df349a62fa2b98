#include "CommandOutcome.h"
#include "src/keychain/KeychainCommands.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

using velmora::KeychainCommands;
using velmora::testing::settle;

namespace {

std::optional<QString> getOrFail(KeychainCommands& keychain, const QString& key)
{
    auto outcome = settle(keychain.get(key));
    if (outcome.rejection)
        qFatal("keychain_get rejected: %s", qPrintable(*outcome.rejection));
    return outcome.value;
}

void setOrFail(KeychainCommands& keychain, const QString& key, const QString& value)
{
    auto outcome = settle(keychain.set(key, value));
    if (outcome.rejection)
        qFatal("keychain_set rejected: %s", qPrintable(*outcome.rejection));
}

// Writes bytes that our commands would never write, the way another program could.
QCoro::Task<bool> writeRawBytes(QString key, QByteArray bytes)
{
    QKeychain::WritePasswordJob job(QStringLiteral("com.corvanta.velmora"));
    job.setAutoDelete(false);
    job.setKey(key);
    job.setBinaryData(bytes);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error() == QKeychain::NoError;
}

// How many items the Secret Service holds for the key under our service name, locked or not.
int storedItemCount(const QString& key)
{
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{
        {QStringLiteral("user"), key}, {QStringLiteral("server"), QStringLiteral("com.corvanta.velmora")}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        qFatal("SearchItems failed: %s", qPrintable(reply.errorMessage()));
    int count = 0;
    for (const QVariant& paths : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(paths).size());
    return count;
}

// A key of its own for every test, so that no test sees another's items.
QString freshKey()
{
    static int counter = 0;
    return QStringLiteral("test-key-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace

class TestKeychainCommands : public QObject {
    Q_OBJECT
private slots:
    void missingKeyIsNullNotEmpty()
    {
        KeychainCommands keychain;
        const auto value = getOrFail(keychain, freshKey());
        QVERIFY(!value.has_value());
    }

    void valuesRoundTripByteForByte_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ascii") << QStringLiteral("plain");
        QTest::newRow("em dash") << QStringLiteral("sign-in timed out \u2014 try again");
        QTest::newRow("mixed scripts") << QStringLiteral("Zoë · 東京 · −5 · \U0001F600");
        QTest::newRow("empty") << QString();
        QTest::newRow("embedded NUL") << QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after");
        QTest::newRow("session-sized json")
            << QStringLiteral("{\"access_token\":\"%1\",\"refresh_token\":\"r\"}").arg(QString(3000, u'x'));
    }
    void valuesRoundTripByteForByte()
    {
        QFETCH(QString, value);
        KeychainCommands keychain;
        const QString key = freshKey();
        setOrFail(keychain, key, value);
        const auto read = getOrFail(keychain, key);
        QVERIFY(read.has_value());
        QCOMPARE(read->toUtf8(), value.toUtf8());
    }

    void overwriteReplacesTheValue()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        setOrFail(keychain, key, QStringLiteral("first"));
        QCOMPARE(storedItemCount(key), 1);
        setOrFail(keychain, key, QStringLiteral("second"));
        QCOMPARE(getOrFail(keychain, key), std::optional<QString>(QStringLiteral("second")));
        QCOMPARE(storedItemCount(key), 1);
    }

    void deletingAMissingItemSucceeds()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        QVERIFY(!settle(keychain.remove(key)).rejection);
        QVERIFY(!getOrFail(keychain, key).has_value());
    }

    void deletedItemReadsAsNull()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        setOrFail(keychain, key, QStringLiteral("value"));
        QVERIFY(!settle(keychain.remove(key)).rejection);
        QVERIFY(!getOrFail(keychain, key).has_value());
        QCOMPARE(storedItemCount(key), 0);
    }

    void storedDataThatIsNotUtf8IsRejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("invalid byte") << QByteArray("ab\xff");
        QTest::newRow("truncated sequence") << QByteArray("caf\xc3");
        QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf");
        QTest::newRow("surrogate half") << QByteArray("\xed\xa0\x80");
    }
    void storedDataThatIsNotUtf8IsRejected()
    {
        QFETCH(QByteArray, bytes);
        KeychainCommands keychain;
        const QString key = freshKey();
        QVERIFY(QCoro::waitFor(writeRawBytes(key, bytes)));
        const auto outcome = settle(keychain.get(key));
        QVERIFY(outcome.rejection.has_value());
        QVERIFY2(outcome.rejection->contains(QStringLiteral("UTF-8")), qPrintable(*outcome.rejection));
    }

    void itemsOfAnotherServiceAreNeverSeen()
    {
        KeychainCommands ours;
        KeychainCommands other(QStringLiteral("com.corvanta.other"));
        const QString key = freshKey();
        setOrFail(other, key, QStringLiteral("theirs"));
        QVERIFY(!getOrFail(ours, key).has_value());
        QVERIFY(!settle(ours.remove(key)).rejection);
        setOrFail(ours, key, QStringLiteral("ours"));
        QCOMPARE(getOrFail(other, key), std::optional<QString>(QStringLiteral("theirs")));
        QCOMPARE(getOrFail(ours, key), std::optional<QString>(QStringLiteral("ours")));
    }

    void emptyKeyIsRejected()
    {
        KeychainCommands keychain;
        const auto get = settle(keychain.get(QString()));
        const auto set = settle(keychain.set(QString(), QStringLiteral("v")));
        const auto remove = settle(keychain.remove(QString()));
        for (const auto& rejection : {get.rejection, set.rejection, remove.rejection}) {
            QVERIFY(rejection.has_value());
            QVERIFY2(rejection->contains(QStringLiteral("key")), qPrintable(*rejection));
        }
    }
};

QTEST_GUILESS_MAIN(TestKeychainCommands)
#include "test_keychain_commands.moc"
