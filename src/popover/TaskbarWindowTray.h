#pragma once

#include "PopoverWindow.h"
#include "src/tray/TrayIcon.h"

namespace velmora {

// Where the desktop has no tray at all: the popover, as a small ordinary window in the taskbar, stands in for
// the icon, and the text that would stand beside the icon goes into the window's title.
class TaskbarWindowTray : public TrayIcon {
    Q_OBJECT
public:
    // Shows the window at once, minimised when started at login so that it does not cover the desktop.
    TaskbarWindowTray(PopoverWindow& popover, bool startedAtLogin);

    void setTitle(const QString& title) override;
    QString title() const override { return m_title; }
    std::optional<QRect> rectangle() const override { return std::nullopt; }

    // "Velmora" alone, or the text first (what a narrow taskbar button still shows), then the name.
    static QString windowTitle(const QString& title);

private:
    PopoverWindow& m_popover;
    QString m_title;
};

} // namespace velmora
