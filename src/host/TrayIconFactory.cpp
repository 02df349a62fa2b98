#include "TrayIconFactory.h"

#include "StatusNotifierItem.h"
#include "SystemTrayFallback.h"

#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace velmora {

std::unique_ptr<TrayIcon> createTrayIcon(QDBusConnection sessionBus, TrayMenu& menu, const QString& toolTip)
{
    const bool hasWatcher = sessionBus.isConnected() && sessionBus.interface() &&
                            sessionBus.interface()
                                ->isServiceRegistered(QString::fromLatin1(StatusNotifierItem::watcherService))
                                .value();
    if (hasWatcher)
        return std::make_unique<StatusNotifierItem>(sessionBus, menu, toolTip);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw std::runtime_error(
            "this desktop has no tray: no StatusNotifierWatcher on the session bus and no "
            "system tray to embed an icon in");
    return std::make_unique<SystemTrayFallback>(menu, toolTip);
}

} // namespace velmora
