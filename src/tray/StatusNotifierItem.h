#pragma once

#include "TrayIcon.h"
#include "TrayIconArtwork.h"
#include "TrayMenu.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace velmora {

class DBusMenuAdaptor;
class StatusNotifierItemAdaptor;

// The tray icon as a freedesktop StatusNotifierItem with a dbusmenu menu, registered with the session's
// StatusNotifierWatcher, and again whenever a watcher appears.
class StatusNotifierItem : public TrayIcon {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // Throws std::runtime_error when the item cannot be put on the bus.
    StatusNotifierItem(QDBusConnection connection, TrayMenu& menu, QString toolTipTitle);
    ~StatusNotifierItem() override;

    void setTitle(const QString& title) override;
    QString title() const override { return m_title; }
    void setRunning(const QString& description) override;
    QString running() const { return m_running; }
    TrayLook look() const { return m_running.isEmpty() ? TrayLook::Idle : TrayLook::Running; }
    std::optional<QRect> rectangle() const override { return std::nullopt; }

    QString serviceName() const { return m_serviceName; }
    QString toolTipTitle() const { return m_toolTipTitle; }
    const TrayIconArtwork& artwork() const { return m_artwork; }

    // Called by the adaptor for a left click at (x, y) in screen pixels.
    void activate(int x, int y);

signals:
    // Each answer of the watcher to our registration; `error` is empty on success.
    void registrationAnswered(const QString& error);

private:
    void registerWithWatcher();

    QDBusConnection m_connection;
    TrayIconArtwork m_artwork;
    QString m_toolTipTitle;
    QString m_title;
    QString m_running;
    QString m_serviceName;
    QObject m_menuObject;
    StatusNotifierItemAdaptor* m_adaptor;
    QDBusServiceWatcher m_watcher;
};

} // namespace velmora
