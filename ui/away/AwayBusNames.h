#pragma once

#include <QString>

// The desktop services the forgotten-timer guard listens to, by their published names.
namespace velmora::awaybus {

// GNOME Shell's idle monitor, session bus.
inline const QString mutterService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
inline const QString mutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
inline const QString mutterInterface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

// The screen saver of KDE Plasma and XFCE, session bus.
inline const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
inline const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
inline const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// logind, system bus: sleep and wake.
inline const QString loginService = QStringLiteral("org.freedesktop.login1");
inline const QString loginPath = QStringLiteral("/org/freedesktop/login1");
inline const QString loginManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// Desktop notifications, session bus.
inline const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// How long any of them may take to answer before it counts as absent.
inline constexpr int callDeadlineMs = 5000;

} // namespace velmora::awaybus
