#pragma once

#include "TrayIcon.h"
#include "TrayMenu.h"

#include <QDBusConnection>

#include <memory>

namespace velmora {

// A StatusNotifierItem where the session bus has a StatusNotifierWatcher, else Qt's own tray. Throws
// std::runtime_error, with the reason, when neither can be had.
std::unique_ptr<TrayIcon> createTrayIcon(QDBusConnection sessionBus, TrayMenu& menu, const QString& toolTip);

} // namespace velmora
