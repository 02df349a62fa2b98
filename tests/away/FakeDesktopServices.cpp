/*
 * Stands in for desktop D-Bus services in tests. Each fake owns a FakeServiceConnection: a private
 * bus connection under a unique name that exports the fake's slots and signals at the service's
 * object path and claims the service name. Calls are recorded in public fields that tests read
 * back. SignalWitness lets a test block until a broadcast signal has reached a given connection,
 * which FakeLogin uses to make PrepareForSleep synchronous.
 */
#include "FakeDesktopServices.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>

namespace velmora::testing {
namespace {

QString nextConnectionName()
{
    // A process-wide counter gives each call a distinct name, so two fakes never share one named
    // connection.
    static int counter = 0;
    return QStringLiteral("velmora-fake-desktop-%1").arg(++counter);
}

} // namespace

FakeServiceConnection::FakeServiceConnection(QDBusConnection::BusType bus, const QString& service,
                                             const QString& path, QObject* object)
    : m_name(nextConnectionName()), m_service(service), m_bus(QDBusConnection::connectToBus(bus, m_name))
{
    // The steps run in order and stop at the first failure, so the name is claimed only once the
    // object is exported; m_registered is false if any step fails.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(
                       path, object, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                   m_bus.registerService(service);
}

FakeServiceConnection::~FakeServiceConnection()
{
    // Releases the name and closes the named connection, so a later fake can register the same
    // service.
    m_bus.unregisterService(m_service);
    QDBusConnection::disconnectFromBus(m_name);
}

FakeIdleMonitor::FakeIdleMonitor(QDBusConnection::BusType bus)
    : m_connection(bus, QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                   QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), this)
{
}

void FakeIdleMonitor::fireIdleWatches()
{
    // Idle watches stay registered and fire on every call, unlike active watches.
    for (const uint id : idleWatches)
        emit WatchFired(id);
}

void FakeIdleMonitor::fireActiveWatches()
{
    // A user-active watch fires once and is gone.
    for (const uint id : std::exchange(activeWatches, {}))
        emit WatchFired(id);
}

quint64 FakeIdleMonitor::GetIdletime()
{
    return idleTimeMs;
}

// Idle and user-active watches draw from one counter, so no two watches share an id. The interval
// is kept for tests to check.
uint FakeIdleMonitor::AddIdleWatch(quint64 interval)
{
    idleWatchIntervals.append(interval);
    idleWatches.append(m_next);
    return m_next++;
}

uint FakeIdleMonitor::AddUserActiveWatch()
{
    activeWatches.append(m_next);
    return m_next++;
}

void FakeIdleMonitor::RemoveWatch(uint id)
{
    // Every removal is logged, even of ids that are unknown or already fired.
    removed.append(id);
    idleWatches.removeAll(id);
    activeWatches.removeAll(id);
}

FakeScreenSaver::FakeScreenSaver()
    : m_connection(QDBusConnection::SessionBus, QStringLiteral("org.freedesktop.ScreenSaver"),
                   QStringLiteral("/org/freedesktop/ScreenSaver"), this)
{
}

void FakeScreenSaver::setActive(bool on)
{
    // ActiveChanged is broadcast even when the value does not change.
    active = on;
    emit ActiveChanged(on);
}

bool FakeScreenSaver::GetActive()
{
    // Counts the queries so tests can tell whether the state was asked for.
    ++activeQuestions;
    return active;
}

uint FakeScreenSaver::GetSessionIdleTime()
{
    return sessionIdleSeconds;
}

FakeLogin::FakeLogin(QDBusConnection::BusType bus)
    : m_connection(bus, QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                   this)
{
}

bool FakeLogin::prepareForSleep(bool start, QDBusConnection listening)
{
    // The witness subscribes on the listening connection before the emit, so the signal cannot
    // slip past. The result is false if it is not seen within five seconds.
    SignalWitness witness(std::move(listening), QStringLiteral("org.freedesktop.login1"),
                          QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"),
                          QStringLiteral("PrepareForSleep"));
    emit PrepareForSleep(start);
    return witness.waitUntilSeen(5'000);
}

SignalWitness::SignalWitness(QDBusConnection bus, const QString& service, const QString& path,
                             const QString& interface, const QString& name)
    : m_bus(std::move(bus)), m_service(service), m_path(path), m_interface(interface), m_name(name)
{
    m_bus.connect(m_service, m_path, m_interface, m_name, this, SLOT(onSignal()));
    // A round trip: the bus has the match rule before anything is sent.
    m_bus.interface()->isServiceRegistered(m_service);
}

SignalWitness::~SignalWitness()
{
    m_bus.disconnect(m_service, m_path, m_interface, m_name, this, SLOT(onSignal()));
}

bool SignalWitness::waitUntilSeen(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Spins the event loop in slices of at most 20 ms until onSignal sets m_seen or the deadline
    // passes.
    while (!m_seen) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The connection serves its messages in order: by this reply, the signal's other deliveries are posted.
    m_bus.interface()->isServiceRegistered(m_service);
    // Delivers those posted signals to their receivers before returning, so the test sees their
    // effects.
    QCoreApplication::processEvents();
    return true;
}

void SignalWitness::onSignal()
{
    m_seen = true;
}

FakeNotifications::FakeNotifications(bool actions)
    : m_actions(actions),
      m_connection(QDBusConnection::SessionBus, QStringLiteral("org.freedesktop.Notifications"),
                   QStringLiteral("/org/freedesktop/Notifications"), this)
{
}

QStringList FakeNotifications::GetCapabilities()
{
    // "actions" is advertised only when the fake was built with it, letting tests cover servers
    // without action buttons.
    QStringList capabilities{QStringLiteral("body")};
    if (m_actions)
        capabilities << QStringLiteral("actions");
    return capabilities;
}

uint FakeNotifications::Notify(const QString& /*appName*/, uint replacesId, const QString& /*appIcon*/,
                               const QString& summary, const QString& body, const QStringList& actions,
                               const QVariantMap& /*hints*/, int /*expireTimeout*/)
{
    // A non-zero replacesId keeps that id; otherwise a fresh one is taken. Every call,
    // replacements included, is appended to shown.
    const uint id = replacesId != 0 ? replacesId : m_next++;
    shown.append(Shown{id, replacesId, summary, body, actions});
    return id;
}

void FakeNotifications::CloseNotification(uint id)
{
    // Only recorded; no signal is emitted here.
    closed.append(id);
}

} // namespace velmora::testing
