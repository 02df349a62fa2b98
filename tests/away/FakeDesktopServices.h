#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace velmora::testing {

// The desktop's own services as the guard meets them, each on a bus connection of its own under the
// service's published name, speaking the same interface. Tests drive them by hand.

// Owns a private connection to a bus, a name on it and one exported object.
class FakeServiceConnection {
public:
    FakeServiceConnection(QDBusConnection::BusType bus, const QString& service, const QString& path,
                          QObject* object);
    ~FakeServiceConnection();
    FakeServiceConnection(const FakeServiceConnection&) = delete;
    FakeServiceConnection& operator=(const FakeServiceConnection&) = delete;
    bool isRegistered() const { return m_registered; }
    QDBusConnection& bus() { return m_bus; }

private:
    QString m_name;
    QString m_service;
    QDBusConnection m_bus;
    bool m_registered = false;
};

class FakeIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    explicit FakeIdleMonitor(QDBusConnection::BusType bus = QDBusConnection::SessionBus);
    bool isRegistered() const { return m_connection.isRegistered(); }

    QList<quint64> idleWatchIntervals; // every AddIdleWatch, in order
    QList<uint> idleWatches;           // ids still registered
    QList<uint> activeWatches;         // ids still registered
    QList<uint> removed;
    quint64 idleTimeMs = 0;

    // What the monitor does when the person has been idle for a watch's interval, and when input comes.
    void fireIdleWatches();
    void fireActiveWatches();

public slots:
    quint64 GetIdletime();
    uint AddIdleWatch(quint64 interval);
    uint AddUserActiveWatch();
    void RemoveWatch(uint id);

signals:
    void WatchFired(uint id);

private:
    uint m_next = 1;
    FakeServiceConnection m_connection;
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    FakeScreenSaver();
    bool isRegistered() const { return m_connection.isRegistered(); }

    bool active = false;
    uint sessionIdleSeconds = 0;
    int activeQuestions = 0; // GetActive calls: the guard asks once it listens
    void setActive(bool on);

public slots:
    bool GetActive();
    uint GetSessionIdleTime();

signals:
    void ActiveChanged(bool active);

private:
    FakeServiceConnection m_connection;
};

// logind's manager, on the bus that stands in for the system bus.
class FakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogin(QDBusConnection::BusType bus);
    bool isRegistered() const { return m_connection.isRegistered(); }

    // Sends PrepareForSleep and returns once `listening` (the connection of the code under test) has handed
    // it to every listener in this process, so that what they read of the clock is read now; false if that
    // took over five seconds.
    bool prepareForSleep(bool start, QDBusConnection listening);

signals:
    void PrepareForSleep(bool start);

private:
    FakeServiceConnection m_connection;
};

// Sees one signal as a connection of this process delivers it. Its listeners are served in one go, so
// once this one has it, a round trip on the connection lets the others' deliveries through.
class SignalWitness : public QObject {
    Q_OBJECT
public:
    SignalWitness(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                  const QString& name);
    ~SignalWitness() override;
    SignalWitness(const SignalWitness&) = delete;
    SignalWitness& operator=(const SignalWitness&) = delete;

    // Waits until it has seen the signal and every listener has been handed it.
    bool waitUntilSeen(int timeoutMs);

private slots:
    void onSignal();

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_name;
    bool m_seen = false;
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id;
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
    };
    explicit FakeNotifications(bool actions = true);
    bool isRegistered() const { return m_connection.isRegistered(); }

    QList<Shown> shown;
    QList<uint> closed;
    void invoke(uint id, const QString& key) { emit ActionInvoked(id, key); }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    bool m_actions;
    uint m_next = 1;
    FakeServiceConnection m_connection;
};

} // namespace velmora::testing
