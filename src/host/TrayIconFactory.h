#pragma once

#include "src/popover/PopoverWindow.h"
#include "src/tray/TrayIcon.h"
#include "src/tray/TrayMenu.h"

#include <QDBusConnection>

#include <memory>

namespace velmora {

// A StatusNotifierItem where the session bus has a StatusNotifierWatcher, else Qt's own tray. Where neither
// can be had, says so once on standard error and makes the popover a window in the taskbar instead
// (minimised when started at login). Throws std::runtime_error, with the reason, when the item cannot be
// published.
std::unique_ptr<TrayIcon> createTrayIcon(QDBusConnection sessionBus, TrayMenu& menu, const QString& toolTip,
                                         PopoverWindow& popover, bool startedAtLogin);

} // namespace velmora
