/*
 * Runs a Secret Service of its own for tests: a dbus-daemon started from a configuration written
 * into a temporary folder, then, unless Keyring::Absent is asked for, a gnome-keyring-daemon whose
 * environment points at that bus and folder. The constructor calls startBus and then startKeyring.
 * Any failure leaves busAddress() empty and records the reason in m_failure. startKeyring opens a
 * named connection to the private bus, which lockLoginCollection reuses, and the destructor drops
 * that connection before stopping both processes.
 */
#include "PrivateSecretService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace velmora::testing {

namespace {
// Name under which the connection to the private bus is registered, so that every method finds the
// same connection.
const QString connectionName = QStringLiteral("velmora-private-secret-service");
const QString loginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");
} // namespace

PrivateSecretService::PrivateSecretService(Keyring keyring)
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    // The keyring is only started once the bus is up, and Keyring::Absent skips it entirely.
    if (startBus() && (keyring == Keyring::Absent || startKeyring()))
        return;
    // An empty address is how callers learn of failure, even when the bus itself started and only
    // the keyring failed.
    m_busAddress.clear();
}

PrivateSecretService::~PrivateSecretService()
{
    QDBusConnection::disconnectFromBus(connectionName);
    // The keyring, a client of the bus, is stopped before the bus.
    for (QProcess* process : {&m_keyring, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        // Asks politely for five seconds, then kills. The second wait lets the killed process be
        // reaped before its QProcess is destroyed.
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

bool PrivateSecretService::startBus()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // No <servicedir>: nothing is activated, so a prompt fails at once instead of waiting for a person.
    file.write(
        QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
            .arg(m_dir.path())
            .toUtf8());
    file.close();

    // --print-address makes the daemon write the socket address it chose inside the temporary
    // folder as one line on stdout.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    if (!m_bus.waitForStarted(5000)) {
        m_failure = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    // Polls in 100 ms steps for up to ten seconds until a whole line is available. If none
    // arrives, readLine yields nothing and the emptiness check below catches it.
    QDeadlineTimer deadline(10000);
    while (!m_bus.canReadLine() && !deadline.hasExpired())
        m_bus.waitForReadyRead(100);
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_busAddress.isEmpty()) {
        m_failure = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    return true;
}

bool PrivateSecretService::startKeyring()
{
    // HOME and XDG_RUNTIME_DIR point inside the temporary folder, so the keyring's files land
    // there rather than in the user's. The runtime folder is owner-only, as the XDG base directory
    // rules require.
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    // Inherited settings of the test's own session are removed so the daemon relies only on the
    // folders given above.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    m_keyring.setProcessEnvironment(environment);
    // The daemon's stderr goes to the test's output, while its stdin stays connected for the
    // password.
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000)) {
        m_failure = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    // A non-empty password creates the login collection.
    m_keyring.write("private-test-keyring");
    // Closing stdin marks the end of the password that --unlock reads.
    m_keyring.closeWriteChannel();

    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, connectionName);
    // qWaitFor keeps processing events while it polls, for at most ten seconds.
    const bool registered = QTest::qWaitFor(
        [&] {
            return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
        },
        10000);
    if (!registered) {
        m_failure = QStringLiteral("the keyring did not appear on the private bus");
        return false;
    }
    return true;
}

bool PrivateSecretService::lockLoginCollection()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // Lock takes an array of object paths; only the login collection is passed.
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(loginCollection)});
    const QDBusMessage reply = QDBusConnection(connectionName).call(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_failure = QStringLiteral("Lock failed: ") + reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace velmora::testing
