/*
 * Picks the tray in order: a StatusNotifierItem when the watcher service is registered, else a
 * taskbar window when no system tray exists, else Qt's tray icon.
 */
#include "TrayIconFactory.h"

#include "src/diagnostics/Diagnostics.h"
#include "src/popover/TaskbarWindowTray.h"
#include "src/tray/StatusNotifierItem.h"
#include "src/tray/SystemTrayFallback.h"

#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

namespace velmora {

std::unique_ptr<TrayIcon> createTrayIcon(QDBusConnection sessionBus, TrayMenu& menu, const QString& toolTip,
                                         PopoverWindow& popover, bool startedAtLogin)
{
    // A disconnected bus, a missing bus interface or a failed registration query each count as no
    // watcher.
    const bool hasWatcher = sessionBus.isConnected() && sessionBus.interface() &&
                            sessionBus.interface()
                                ->isServiceRegistered(QString::fromLatin1(StatusNotifierItem::watcherService))
                                .value();
    if (hasWatcher)
        return std::make_unique<StatusNotifierItem>(sessionBus, menu, toolTip);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        writeDiagnostic(
            QStringLiteral("this desktop has no tray (no StatusNotifierWatcher on the session bus "
                           "and no system tray to embed an icon in): Velmora is a window in the "
                           "taskbar instead"));
        // startedAtLogin is passed so the taskbar window can start minimised.
        return std::make_unique<TaskbarWindowTray>(popover, startedAtLogin);
    }
    return std::make_unique<SystemTrayFallback>(menu, toolTip);
}

} // namespace velmora
