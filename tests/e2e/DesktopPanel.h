#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <memory>

namespace velmora::testing {

// The desktop's real panel (xfce4-panel) along the top of the screen, with nothing but a notification area at
// its right end: the tray the program shows its icon in. Its settings live in the configuration folder
// given, served by a settings service of its own on the session bus.
class DesktopPanel {
public:
    explicit DesktopPanel(QString configFolder) : m_configFolder(std::move(configFolder)) {}
    ~DesktopPanel();
    DesktopPanel(const DesktopPanel&) = delete;
    DesktopPanel& operator=(const DesktopPanel&) = delete;

    // Starts the panel on the display of this process; empty once its tray serves status notifier items,
    // else why not.
    QString start();
    // Where the notification area shows on the screen, or empty while it does not. Its plugin runs in a
    // process of its own whose window the panel embeds; the accessibility bus does not reach into it.
    QRect notificationArea() const;

private:
    QProcessEnvironment environment() const;

    QString m_configFolder;
    std::unique_ptr<QProcess> m_settings;
    std::unique_ptr<QProcess> m_panel;
};

} // namespace velmora::testing
