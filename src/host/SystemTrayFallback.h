#pragma once

#include "TrayIcon.h"
#include "TrayMenu.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace velmora {

// The tray icon through Qt's own tray (XEmbed) for desktops without a StatusNotifierWatcher. Such trays
// show no text beside the icon, so the title goes into the tool-tip.
class SystemTrayFallback : public TrayIcon {
    Q_OBJECT
public:
    SystemTrayFallback(TrayMenu& menu, QString toolTipTitle);

    void setTitle(const QString& title) override;
    QString title() const override { return m_title; }
    std::optional<QRect> rectangle() const override;

private:
    QString m_toolTipTitle;
    QString m_title;
    QMenu m_contextMenu;
    QSystemTrayIcon m_icon;
};

} // namespace velmora
