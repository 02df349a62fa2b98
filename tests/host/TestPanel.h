#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace velmora::testing {

// Plays the desktop's side of the tray on the session bus, on a connection of its own: the
// StatusNotifierWatcher that items register with, and the panel that reads them and clicks them.
class TestPanel : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    TestPanel();
    ~TestPanel() override;

    QDBusConnection& bus() { return m_bus; }
    bool startWatcher();
    void stopWatcher();

    // Every registration the watcher received, in order.
    const QStringList& registrations() const { return m_registrations; }
    QStringList registeredItems() const { return m_registrations; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // Calls a method and waits for the answer while the event loop runs.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {});
    // Reads a property through QDBusInterface, as panels written with QtDBus do: on another thread, so that
    // an item in this process can answer.
    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const char* name);

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);

private:
    QDBusConnection m_bus;
    QStringList m_registrations;
};

} // namespace velmora::testing
