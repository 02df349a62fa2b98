/*
 * Tests KeychainCommands get, set and remove against the Secret Service on the session bus. Each
 * test takes a key of its own from freshKey, which records it in m_keys, and cleanupTestCase
 * removes every recorded key under both service names. Commands run through settle, so a rejection
 * arrives as a value; getOrFail and setOrFail abort when a test cannot go on. What the service
 * really holds is checked apart from the code under test, with secret-tool and a direct
 * SearchItems call. Items from older or foreign writers are planted with QtKeychain or
 * secret-tool.
 */
#include "CommandOutcome.h"
#include "src/keychain/KeychainCommands.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

using velmora::KeychainCommands;
using velmora::testing::settle;

namespace {

// A second service name; items stored under it must stay invisible to the default one.
const QString otherService = QStringLiteral("com.corvanta.other");

std::optional<QString> getOrFail(KeychainCommands& keychain, const QString& key)
{
    // A missing item comes back as an empty optional, while a rejection ends the whole run.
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

// Writes bytes in the wrapped binary form (as earlier builds stored every value), including bytes our
// commands would never write, the way another program could.
QCoro::Task<bool> writeRawBytes(QString key, QByteArray bytes)
{
    QKeychain::WritePasswordJob job(QStringLiteral("com.corvanta.velmora"));
    // The job lives on the coroutine frame, so auto-deletion would free an object it does not own.
    job.setAutoDelete(false);
    job.setKey(key);
    // Binary data is stored in the wrapped form, which itemsInTheWrappedFormOfEarlierBuildsAreRead
    // confirms as "base64".
    job.setBinaryData(bytes);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error() == QKeychain::NoError;
}

// Stores a plain-text item the way another program would, with secret-tool.
bool storeWithSecretTool(const QString& key, const QByteArray& bytes)
{
    QProcess tool;
    // The attributes match those the tests search by (user is the key, server is our service
    // name), with type marked plaintext. secret-tool reads the secret from stdin.
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=test"), QStringLiteral("xdg:schema"),
                QStringLiteral("org.qt.keychain"), QStringLiteral("user"), key, QStringLiteral("server"),
                QStringLiteral("com.corvanta.velmora"), QStringLiteral("type"), QStringLiteral("plaintext")});
    if (!tool.waitForStarted())
        return false;
    tool.write(bytes);
    // Ends the secret input, so the tool can store the item and exit.
    tool.closeWriteChannel();
    return tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// An item as the Secret Service holds it: its secret bytes and the form they are in ("plaintext" or the
// wrapped "base64"), read with secret-tool rather than through the code under test.
struct StoredItem {
    QByteArray secret;
    QByteArray form;
};
StoredItem storedItem(const QString& key)
{
    const QStringList attributes = {QStringLiteral("user"), key, QStringLiteral("server"),
                                    QStringLiteral("com.corvanta.velmora")};
    QProcess lookup;
    // lookup prints the secret bytes, and search --all lists the item's attributes. Both run at
    // once.
    lookup.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes);
    QProcess search;
    search.start(QStringLiteral("secret-tool"),
                 QStringList{QStringLiteral("search"), QStringLiteral("--all")} + attributes);
    if (!lookup.waitForFinished() || !search.waitForFinished())
        qFatal("secret-tool did not finish");
    StoredItem item{lookup.readAllStandardOutput(), {}};
    // Attribute lines are looked for on both output streams. The last "attribute.type" line wins,
    // and form stays empty if there is none.
    const QByteArray listing = search.readAllStandardOutput() + search.readAllStandardError();
    for (const QByteArray& line : listing.split('\n'))
        if (line.startsWith("attribute.type = "))
            item.form = line.mid(int(qstrlen("attribute.type = "))).trimmed();
    return item;
}

// How many items the Secret Service holds for the key under our service name, locked or not.
int storedItemCount(const QString& key)
{
    using Attributes = QMap<QString, QString>;
    // Registers the string map so it can be sent as the a{ss} argument that SearchItems takes.
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{
        {QStringLiteral("user"), key}, {QStringLiteral("server"), QStringLiteral("com.corvanta.velmora")}});
    // Uses the session bus, not a private one, since these tests run against the session's Secret
    // Service.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    // SearchItems replies with two path lists, unlocked and locked items. Both are summed, so an
    // item counts whatever its lock state.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        qFatal("SearchItems failed: %s", qPrintable(reply.errorMessage()));
    int count = 0;
    for (const QVariant& paths : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(paths).size());
    return count;
}

// Every key's value is the key itself. All commands are started before the first is awaited.
QCoro::Task<void> writeAllAtOnce(KeychainCommands& keychain, QStringList keys)
{
    std::vector<QCoro::Task<void>> writes;
    for (const QString& key : keys)
        writes.push_back(keychain.set(key, key));
    // Tasks are awaited in the order they were created, and the first rejection ends this
    // coroutine.
    for (auto& write : writes)
        co_await std::move(write);
}

QCoro::Task<QStringList> readAllAtOnce(KeychainCommands& keychain, QStringList keys)
{
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    for (const QString& key : keys)
        reads.push_back(keychain.get(key));
    QStringList values;
    for (auto& read : reads)
        values.append((co_await std::move(read)).value_or(QStringLiteral("<null>")));
    co_return values;
}

} // namespace

// Each test builds its own KeychainCommands and works on fresh keys, so tests share nothing but
// the keyring itself.
class TestKeychainCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // interface() can be null when there is no session bus, hence the check before use.
        QDBusConnectionInterface* const bus = QDBusConnection::sessionBus().interface();
        QVERIFY2(bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
                 "needs a Secret Service: run inside dbus-run-session -- scripts/with-test-services.sh");
    }

    // Leaves nothing behind when run against a desktop's own keyring.
    void cleanupTestCase()
    {
        KeychainCommands ours;
        KeychainCommands other(otherService);
        // Every recorded key is removed under both services and the outcomes are discarded,
        // because most keys were never written under one of the two names.
        for (const QString& key : std::as_const(m_keys)) {
            settle(ours.remove(key));
            settle(other.remove(key));
        }
    }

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
        // A null QString; the round trip is judged by its UTF-8 bytes, which are empty.
        QTest::newRow("empty") << QString();
        // A NUL inside the value checks that nothing cuts the text short at the first zero byte.
        QTest::newRow("embedded NUL") << QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after");
        // About 3,050 characters, with 3,000 of them in the access token.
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
        // Compares encoded bytes, so any change in a single code point fails the row.
        QCOMPARE(read->toUtf8(), value.toUtf8());
    }

    // The keychain holds the value's UTF-8 bytes as they are, so that any keychain tool shows the text.
    void itemsHoldTheTextItself()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        const QString value = QStringLiteral("{\"refresh_token\":\"r-1\",\"note\":\"a \u2014 b\"}");
        setOrFail(keychain, key, value);
        const StoredItem stored = storedItem(key);
        // Read through secret-tool, so the bytes are those the service holds, not what our code
        // decodes.
        QCOMPARE(stored.secret, value.toUtf8());
        QCOMPARE(stored.form, QByteArray("plaintext"));
    }

    // Earlier builds wrapped every value in base64; sessions they stored are still read.
    void itemsInTheWrappedFormOfEarlierBuildsAreRead()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        const QByteArray session = "{\"access_token\":\"a-1\",\"note\":\"caf\xc3\xa9 \xe2\x80\x94\"}";
        QVERIFY(QCoro::waitFor(writeRawBytes(key, session)));
        QCOMPARE(storedItem(key).form, QByteArray("base64"));
        // The stored bytes are UTF-8 JSON, so reading must unwrap them to the exact same bytes.
        QCOMPARE(getOrFail(keychain, key).value_or(QString()).toUtf8(), session);
    }

    void overwriteReplacesTheValue()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        setOrFail(keychain, key, QStringLiteral("first"));
        // Counting before and after shows the second set replaced the item rather than adding one
        // beside it.
        QCOMPARE(storedItemCount(key), 1);
        setOrFail(keychain, key, QStringLiteral("second"));
        QCOMPARE(getOrFail(keychain, key), std::optional<QString>(QStringLiteral("second")));
        QCOMPARE(storedItemCount(key), 1);
    }

    void deletingAMissingItemSucceeds()
    {
        KeychainCommands keychain;
        const QString key = freshKey();
        // Removing a key that was never stored must finish without a rejection.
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
        // The item is gone from the service itself, not just hidden from get.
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
        // Planted raw, since the set command only takes text and cannot write these bytes.
        QVERIFY(QCoro::waitFor(writeRawBytes(key, bytes)));
        const auto outcome = settle(keychain.get(key));
        QVERIFY(outcome.rejection.has_value());
        // The rejection text must name UTF-8, so the reason for the failure stays visible to
        // whoever reads it.
        QVERIFY2(outcome.rejection->contains(QStringLiteral("UTF-8")), qPrintable(*outcome.rejection));
    }

    void plainTextItemsOfOtherProgramsAreReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // readable marks rows that must read back as the same bytes. The other rows must be
        // rejected.
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x80\x94 ok") << true;
        QTest::newRow("not UTF-8") << QByteArray("ab\xff") << false;
    }
    void plainTextItemsOfOtherProgramsAreReadStrictly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        KeychainCommands keychain;
        const QString key = freshKey();
        QVERIFY(storeWithSecretTool(key, bytes));
        const auto outcome = settle(keychain.get(key));
        // Exactly one of the two holds: a readable item gives a value, an unreadable one a
        // rejection.
        QCOMPARE(outcome.rejection.has_value(), !readable);
        if (readable)
            QCOMPARE(outcome.value.value_or(QString()).toUtf8(), bytes);
    }

    void itemsOfAnotherServiceAreNeverSeen()
    {
        KeychainCommands ours;
        KeychainCommands other(otherService);
        const QString key = freshKey();
        // Their item exists first. Ours must read as missing, and removing ours must leave theirs
        // untouched, as the later read of other shows.
        setOrFail(other, key, QStringLiteral("theirs"));
        QVERIFY(!getOrFail(ours, key).has_value());
        QVERIFY(!settle(ours.remove(key)).rejection);
        setOrFail(ours, key, QStringLiteral("ours"));
        QCOMPARE(getOrFail(other, key), std::optional<QString>(QStringLiteral("theirs")));
        QCOMPARE(getOrFail(ours, key), std::optional<QString>(QStringLiteral("ours")));
    }

    void commandsInFlightTogetherKeepTheirOwnResults()
    {
        KeychainCommands keychain;
        QStringList keys;
        for (int i = 0; i < 4; ++i)
            keys.append(freshKey());
        // Four sets are in flight together, then four gets; each key's value is the key, so
        // read.value must equal keys in order.
        const auto written = settle(writeAllAtOnce(keychain, keys));
        QVERIFY2(!written.rejection, qPrintable(written.rejection.value_or(QString())));
        const auto read = settle(readAllAtOnce(keychain, keys));
        QVERIFY2(!read.rejection, qPrintable(read.rejection.value_or(QString())));
        QCOMPARE(read.value, keys);
    }

    void emptyKeyIsRejected()
    {
        KeychainCommands keychain;
        // Each of get, set and remove must reject an empty key with a message that mentions "key".
        const auto get = settle(keychain.get(QString()));
        const auto set = settle(keychain.set(QString(), QStringLiteral("v")));
        const auto remove = settle(keychain.remove(QString()));
        for (const auto& rejection : {get.rejection, set.rejection, remove.rejection}) {
            QVERIFY(rejection.has_value());
            QVERIFY2(rejection->contains(QStringLiteral("key")), qPrintable(*rejection));
        }
    }

private:
    // A key of its own for every test, so that no test sees another's items.
    QString freshKey()
    {
        // Each key is built from the process id and the count so far, e.g. pid 4321 and two
        // earlier keys give "test-key-4321-2". The id keeps separate runs on one keyring apart.
        m_keys.append(
            QStringLiteral("test-key-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_keys.size()));
        return m_keys.constLast();
    }

    QStringList m_keys;
};

// A QCoreApplication without a GUI supplies the event loop that settle and QCoro::waitFor run on.
QTEST_GUILESS_MAIN(TestKeychainCommands)
#include "test_keychain_commands.moc"
