#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// One choice offered on a notification: the key that comes back and the label shown.
struct NotificationAction {
    QString key;
    QString label;
};

// Desktop notifications through the session's notification server. Actions are offered only where the
// server says it supports them; a missing server is no failure, the notification is just not shown.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // desktopEntry names the program's desktop entry and icon.
    DesktopNotifier(QDBusConnection bus, QString appName, QString desktopEntry);

    // The notification's id, or nothing when no server took it. A given id is replaced in place.
    QCoro::Task<std::optional<uint>> notify(QString summary, QString body, QList<NotificationAction> actions,
                                            std::optional<uint> replaces = std::nullopt);
    void close(uint id);

signals:
    void actionInvoked(uint id, const QString& key);

private slots:
    void onActionInvoked(uint id, const QString& key);

private:
    QCoro::Task<bool> supportsActions();

    QDBusConnection m_bus;
    QString m_appName;
    QString m_desktopEntry;
    std::optional<bool> m_supportsActions;
};

} // namespace velmora
