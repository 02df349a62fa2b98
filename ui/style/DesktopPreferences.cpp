/*
 * Follows the desktop's dark-scheme and reduced-motion preferences through the freedesktop
 * settings portal on D-Bus. watch subscribes to SettingChanged and then sends three asynchronous
 * Read calls. Both the replies and the change signals go through applySetting, which unwraps the
 * value, sets one of two flags and emits changed. The GNOME and KDE animation settings both write
 * m_reducedMotion, so whichever arrives last decides it.
 */
#include "DesktopPreferences.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace velmora {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kKdeGlobals = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kAnimationFactor = QStringLiteral("AnimationDurationFactor");

QVariant unwrap(QVariant value)
{
    // Read() answers a variant inside a variant; SettingChanged sends one level.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopPreferences::DesktopPreferences(QObject* parent) : QObject(parent) {}

void DesktopPreferences::watch(const QDBusConnection& bus)
{
    // Without a bus connection nothing is read, and both flags keep their false defaults.
    if (!bus.isConnected())
        return;
    // The subscription is made before the reads, so a change made while a Read is pending still
    // arrives.
    QDBusConnection(bus).connect(kPortalService, kPortalPath, kSettingsInterface,
                                 QStringLiteral("SettingChanged"), this,
                                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(bus, kAppearance, kColorScheme);
    read(bus, kGnomeInterface, kEnableAnimations);
    read(bus, kKdeGlobals, kAnimationFactor);
}

void DesktopPreferences::read(const QDBusConnection& bus, const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    call << group << key;
    // The watcher is parented to this object and is freed with deleteLater once it finishes; an
    // error reply, such as an unknown key, is ignored.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (!reply.isError())
                    applySetting(group, key, reply.argumentAt<0>().variant());
                w->deleteLater();
            });
}

void DesktopPreferences::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    applySetting(group, key, value.variant());
}

void DesktopPreferences::applySetting(const QString& group, const QString& key, const QVariant& wrapped)
{
    const QVariant value = unwrap(wrapped);
    bool ok = false;
    if (group == kAppearance && key == kColorScheme) {
        const uint scheme = value.toUInt(&ok);
        if (!ok)
            return;
        // Only 1 means dark, so both 0 and 2 give false.
        m_prefersDark = scheme == 1; // 0 no preference, 1 dark, 2 light
    } else if (group == kGnomeInterface && key == kEnableAnimations) {
        if (!value.canConvert<bool>())
            return;
        // enable-animations set to false means reduced motion.
        m_reducedMotion = !value.toBool();
    } else if (group == kKdeGlobals && key == kAnimationFactor) {
        const double factor = value.toDouble(&ok);
        if (!ok)
            return;
        // Only a factor of exactly 0 counts as reduced motion; any other factor, such as 0.5,
        // keeps motion on.
        m_reducedMotion = factor == 0.0;
    } else {
        // A group and key pair that is not tracked returns without emitting changed.
        return;
    }
    // Emitted after every accepted value, even when the flag keeps its old value.
    emit changed();
}

} // namespace velmora
