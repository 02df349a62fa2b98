#pragma once

#include "src/tray/TrayIcon.h"

namespace velmora::testing {

// A tray icon that only remembers its title and what runs, and that the panel does not place (the popover
// then goes where the pointer is).
class RecordingTray : public TrayIcon {
public:
    void setTitle(const QString& title) override { m_title = title; }
    QString title() const override { return m_title; }
    void setRunning(const QString& description) override { m_running = description; }
    QString running() const { return m_running; }
    std::optional<QRect> rectangle() const override { return std::nullopt; }

private:
    QString m_title;
    QString m_running;
};

} // namespace velmora::testing
