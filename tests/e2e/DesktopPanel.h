#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <memory>

namespace velmora::testing {

// The desktop's real panel (xfce4-panel) along one edge of the screen (the top unless told), with nothing but
// a notification area at its far end: the tray the program shows its icon in. Its settings live in the
// configuration folder given, served by a settings service of its own on the session bus. With
// `windowManager`, the desktop's window manager (xfwm4) runs too, as in a real session: it gives the focus
// to the window clicked and keeps the panel's strip out of the screen's free area.
class DesktopPanel {
public:
    explicit DesktopPanel(QString configFolder, Qt::Edge edge = Qt::TopEdge, bool windowManager = false)
        : m_configFolder(std::move(configFolder)), m_edge(edge), m_withWindowManager(windowManager)
    {
    }
    ~DesktopPanel();
    DesktopPanel(const DesktopPanel&) = delete;
    DesktopPanel& operator=(const DesktopPanel&) = delete;

    // Starts the panel on the display of this process; empty once its tray serves status notifier items,
    // else why not.
    QString start();
    // Where the notification area shows on the screen, or empty while it does not. Its plugin runs in a
    // process of its own whose window the panel embeds; the accessibility bus does not reach into it.
    QRect notificationArea() const;
    // Waits for the notification area; empty once it shows, else what the panel showed instead.
    QString waitForNotificationArea(QRect& area, int timeoutMs) const;

    // The processes of the panel's plugins: the notification area's draws the tray menus.
    QList<qint64> pluginProcesses() const;

private:
    QProcessEnvironment environment() const;
    // Where the windows of the panel's plugins show, wherever they are.
    QList<QRect> pluginWindows() const;

    QString m_configFolder;
    Qt::Edge m_edge;
    bool m_withWindowManager;
    std::unique_ptr<QProcess> m_settings;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_panel;
};

} // namespace velmora::testing
