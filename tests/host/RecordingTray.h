#pragma once

#include "src/host/TrayIcon.h"

namespace velmora::testing {

// A tray icon that only remembers its title and that the panel does not place (the popover then goes where
// the pointer is).
class RecordingTray : public TrayIcon {
public:
    void setTitle(const QString& title) override { m_title = title; }
    QString title() const override { return m_title; }
    std::optional<QRect> rectangle() const override { return std::nullopt; }

private:
    QString m_title;
};

} // namespace velmora::testing
