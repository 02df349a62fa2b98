/*
 * Talks to the session's notification server over D-Bus: notify sends Notify, close sends
 * CloseNotification, and the server's ActionInvoked signal is re-emitted as actionInvoked. Action
 * support is asked with GetCapabilities on the first notify that offers actions and cached once
 * answered. Each awaiting step checks a QPointer afterwards, since the object may be destroyed
 * while a call is pending.
 */
#include "DesktopNotifier.h"

#include "AwayBusNames.h"
#include "DBusCall.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QPointer>
#include <QVariantMap>

namespace velmora {
namespace {

QDBusMessage notificationsCall(const QString& method)
{
    return QDBusMessage::createMethodCall(awaybus::notificationsService, awaybus::notificationsPath,
                                          awaybus::notificationsInterface, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QString appName, QString desktopEntry)
    : m_bus(std::move(bus)), m_appName(std::move(appName)), m_desktopEntry(std::move(desktopEntry))
{
    // Only the notification server's own signals count (Qt matches the sender to the name's owner).
    m_bus.connect(awaybus::notificationsService, awaybus::notificationsPath, awaybus::notificationsInterface,
                  QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
}

QCoro::Task<std::optional<uint>> DesktopNotifier::notify(QString summary, QString body,
                                                         QList<NotificationAction> actions,
                                                         std::optional<uint> replaces)
{
    QPointer<DesktopNotifier> self(this);
    QStringList actionList;
    // The capability query runs only when actions are given. Actions go as a flat list of key and
    // label pairs, and a server without action support gets an empty list.
    if (!actions.isEmpty() && co_await supportsActions()) {
        for (const NotificationAction& action : actions)
            actionList << action.key << action.label;
    }
    if (!self)
        co_return std::nullopt;
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    // A missing replaces becomes 0, which asks for a new notification rather than a replacement;
    // -1 leaves the expiry to the server.
    call << m_appName << replaces.value_or(0u) << m_desktopEntry << summary << body << actionList
         << QVariantMap{{QStringLiteral("desktop-entry"), m_desktopEntry}} << -1;
    const QDBusMessage reply = co_await callWithDeadline(m_bus, call);
    if (!answered(reply))
        co_return std::nullopt;
    // The reply's first argument is the id of the new or replaced notification.
    co_return reply.arguments().constFirst().toUInt();
}

void DesktopNotifier::close(uint id)
{
    QDBusMessage call = notificationsCall(QStringLiteral("CloseNotification"));
    call << id;
    // The reply is not awaited, so a missing server or an id that is already closed goes
    // unnoticed.
    m_bus.asyncCall(call, awaybus::callDeadlineMs);
}

void DesktopNotifier::onActionInvoked(uint id, const QString& key)
{
    emit actionInvoked(id, key);
}

QCoro::Task<bool> DesktopNotifier::supportsActions()
{
    if (!m_supportsActions) {
        QPointer<DesktopNotifier> self(this);
        const QDBusMessage reply =
            co_await callWithDeadline(m_bus, notificationsCall(QStringLiteral("GetCapabilities")));
        if (!self)
            co_return false;
        // Asked once an answer came; a server that did not answer is asked again next time.
        if (answered(reply))
            m_supportsActions =
                reply.arguments().constFirst().toStringList().contains(QStringLiteral("actions"));
        else
            co_return false;
    }
    // Reached only once an answer is cached, from an earlier call or just now.
    co_return *m_supportsActions;
}

} // namespace velmora
