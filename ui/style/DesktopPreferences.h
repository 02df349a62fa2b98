#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the desktop asks of the look: a dark colour scheme and reduced motion. Read from the
// freedesktop settings portal (org.freedesktop.appearance color-scheme; GNOME/XFCE enable-animations;
// KDE AnimationDurationFactor) and followed as they change. Without a portal: light, with motion.
class DesktopPreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Passed in by the composition root.")
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY changed)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY changed)
public:
    explicit DesktopPreferences(QObject* parent = nullptr);
    // Starts reading from the portal on the given bus; answers arrive on the event loop.
    void watch(const QDBusConnection& bus);

    bool prefersDark() const { return m_prefersDark; }
    bool reducedMotion() const { return m_reducedMotion; }

    // One setting as the portal reports it (the value may still be wrapped in a D-Bus variant).
    void applySetting(const QString& group, const QString& key, const QVariant& value);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QDBusConnection& bus, const QString& group, const QString& key);

    bool m_prefersDark = false;
    bool m_reducedMotion = false;
};

} // namespace velmora
