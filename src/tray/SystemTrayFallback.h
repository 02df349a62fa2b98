#pragma once

#include "TrayIcon.h"
#include "TrayMenu.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace velmora {

// The tray icon through Qt's own tray (XEmbed) for desktops without a StatusNotifierWatcher. Such trays
// show no text beside the icon, so what runs goes into the tool-tip and a dot onto the icon.
class SystemTrayFallback : public TrayIcon {
    Q_OBJECT
public:
    SystemTrayFallback(TrayMenu& menu, QString toolTipTitle);

    void setTitle(const QString& title) override;
    QString title() const override { return m_title; }
    void setRunning(const QString& description) override;
    std::optional<QRect> rectangle() const override;

private:
    QString m_toolTipTitle;
    QString m_title;
    QString m_running;
    QMenu m_contextMenu;
    QSystemTrayIcon m_icon;
};

} // namespace velmora
