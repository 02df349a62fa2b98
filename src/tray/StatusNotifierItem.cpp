/*
 * Publishes the tray icon on the session bus as a StatusNotifierItem with its menu, and keeps
 * panels told of changes. The constructor exports the menu object and this item at two fixed
 * object paths, takes a per-process bus name, and asks the watcher to register that name. A
 * QDBusServiceWatcher repeats the request whenever the watcher service appears. setTitle and
 * setRunning change the state the adaptor reads and emit the adaptor's change signals. The
 * destructor gives the bus registrations back.
 */
#include "StatusNotifierItem.h"

#include "DBusMenuAdaptor.h"
#include "StatusNotifierItemAdaptor.h"
#include "src/diagnostics/Diagnostics.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <stdexcept>

namespace velmora {

namespace {

// menuPath must stay equal to the path the adaptor's Menu property returns, or panels would look
// for the menu at the wrong object.
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");

} // namespace

// For process id 4213, for example, the bus name is "org.kde.StatusNotifierItem-4213-1".
StatusNotifierItem::StatusNotifierItem(QDBusConnection connection, TrayMenu& menu, QString toolTipTitle)
    : m_connection(std::move(connection)), m_toolTipTitle(std::move(toolTipTitle)),
      m_serviceName(
          QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())),
      m_adaptor(new StatusNotifierItemAdaptor(*this)),
      m_watcher(QString::fromLatin1(watcherService), m_connection, QDBusServiceWatcher::WatchForRegistration)
{
    // Registered before the objects are exported, so QtDBus can marshal the adaptors' custom
    // property types.
    registerDBusTrayTypes();
    // The menu adaptor is attached to m_menuObject, which the ExportAdaptors flag below publishes
    // at menuPath.
    new DBusMenuAdaptor(&m_menuObject, menu);

    if (!m_connection.isConnected())
        throw std::runtime_error("not connected to the session bus");
    // Both objects are exported before the name is taken, so anyone who sees the name can already
    // reach both paths.
    if (!m_connection.registerObject(menuPath, &m_menuObject, QDBusConnection::ExportAdaptors) ||
        !m_connection.registerObject(itemPath, this, QDBusConnection::ExportAdaptors))
        throw std::runtime_error("could not publish the tray item: " +
                                 m_connection.lastError().message().toStdString());
    if (!m_connection.registerService(m_serviceName))
        throw std::runtime_error("could not take the bus name " + m_serviceName.toStdString() + ": " +
                                 m_connection.lastError().message().toStdString());

    // Connected before the first attempt, so a watcher that starts or restarts later still
    // receives the registration.
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::registerWithWatcher);
    // The first attempt. If no watcher runs yet, the call fails and registrationAnswered reports
    // the error.
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Undoes the constructor's registrations: the name first, then both objects.
    m_connection.unregisterService(m_serviceName);
    m_connection.unregisterObject(itemPath);
    m_connection.unregisterObject(menuPath);
}

void StatusNotifierItem::registerWithWatcher()
{
    auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QStringLiteral("/StatusNotifierWatcher"),
        QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Asynchronous: the watcher may be slow, and the main thread must not wait on it.
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        // deleteLater rather than delete, because the watcher is still inside its own finished
        // signal.
        answer->deleteLater();
        const QDBusPendingReply<> reply = *answer;
        QString error;
        if (reply.isError()) {
            error = reply.error().message();
            writeDiagnostic(QStringLiteral("the tray's watcher did not take the icon: ") + error);
        }
        // Emitted for every answer, with an empty error on success.
        emit registrationAnswered(error);
    });
}

void StatusNotifierItem::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    // The same title is sent as both the label and its guide.
    emit m_adaptor->XAyatanaNewLabel(m_title, m_title);
}

void StatusNotifierItem::setRunning(const QString& description)
{
    if (description == m_running)
        return;
    // The look is taken before the change, so NewIcon goes out only on a switch between idle and
    // running. For example, "" to "A — 1:45" sends both signals, while "A — 1:45" to "A — 1:46"
    // sends only NewToolTip.
    const TrayLook before = look();
    m_running = description;
    if (look() != before)
        emit m_adaptor->NewIcon();
    emit m_adaptor->NewToolTip();
}

void StatusNotifierItem::activate(int x, int y)
{
    // Passes the panel's coordinates on unchanged.
    emit activated(QPoint(x, y));
}

} // namespace velmora
