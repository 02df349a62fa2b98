#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace velmora {

// The icon in the desktop's tray, whatever the desktop speaks. The menu is a TrayMenu given to the
// implementation; the icon reports left clicks here.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    // The text beside the icon; empty removes it.
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    // What the running timer is on and its total ("Brand Refresh / Concept — 1:45"), empty while none runs.
    // Trays whose panels draw no text beside the icon show it in the icon's look and its tool-tip; the others
    // already show the title.
    virtual void setRunning(const QString& description) { Q_UNUSED(description) }
    // The icon's rectangle on screen in window coordinates, where the desktop tells it.
    virtual std::optional<QRect> rectangle() const = 0;

signals:
    // A left click on the icon. `point` is where, in window coordinates, when the panel says; else (0, 0).
    void activated(QPoint point);
};

} // namespace velmora
