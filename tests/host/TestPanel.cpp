/*
 * Implements the test panel: it exports itself at /StatusNotifierWatcher on its own session-bus
 * connection named test-panel and records each item that registers. startWatcher must succeed
 * before items can register, and the destructor withdraws the service before closing the
 * connection. The call and property helpers keep this thread's event loop turning while they wait,
 * because the item that answers may live in this same process and needs that loop to reply.
 */
#include "TestPanel.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora::testing {

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

template <typename Done> bool spinUntil(Done done)
{
    // Ten seconds bounds every wait; done is checked once more after the loop, so a result that
    // arrives on the last pass still counts.
    QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TestPanel::TestPanel()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-panel")))
{
}

TestPanel::~TestPanel()
{
    stopWatcher();
    // Runs after stopWatcher, so the watcher name and object are withdrawn while the connection is
    // still open.
    QDBusConnection::disconnectFromBus(QStringLiteral("test-panel"));
}

bool TestPanel::startWatcher()
{
    return m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                    QDBusConnection::ExportAllProperties) &&
           m_bus.registerService(watcherName);
}

void TestPanel::stopWatcher()
{
    m_bus.unregisterService(watcherName);
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void TestPanel::RegisterStatusNotifierItem(const QString& service)
{
    // Items name either their bus name or their object path; the sender is the bus name in the latter case.
    const QString name = service.startsWith(QLatin1Char('/')) ? message().service() : service;
    // Nothing is deduplicated: an item that registers twice appears twice, and tests read the
    // first entry as the item's bus name.
    m_registrations.append(name);
    emit StatusNotifierItemRegistered(name);
}

void TestPanel::RegisterStatusNotifierHost(const QString&) {}

QDBusMessage TestPanel::call(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments)
{
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = m_bus.asyncCall(message);
    spinUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

QVariant TestPanel::property(const QString& service, const QString& path, const QString& interface,
                             const char* name)
{
    // The lambda captures the connection handle and strings by value, but name only as a pointer,
    // so the caller's string must outlive the wait.
    QFuture<QVariant> value = QtConcurrent::run([bus = m_bus, service, path, interface, name] {
        QDBusInterface item(service, path, interface, bus);
        return item.isValid() ? item.property(name) : QVariant();
    });
    spinUntil([&] { return value.isFinished(); });
    // After the ten-second limit the task may still be running; the result is then an invalid
    // QVariant rather than a blocking result() call.
    return value.isFinished() ? value.result() : QVariant();
}

} // namespace velmora::testing
