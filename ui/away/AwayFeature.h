#pragma once

#include "AwayFacade.h"
#include "AwayGuard.h"
#include "AwaySettings.h"
#include "DesktopNotifier.h"
#include "IdleSourceChain.h"
#include "LongTimerWatch.h"

#include <QDBusConnection>

#include <memory>

namespace velmora {

// Everything of the forgotten-timer guard, built over the session bus (idle monitor, screen saver,
// notifications) and the system bus (sleep). The buses are given so that tests can use private ones.
class AwayFeature {
public:
    AwayFeature(TimeEntriesStore& entries, Clock& clock, QDBusConnection sessionBus,
                QDBusConnection systemBus, std::unique_ptr<QSettings> storage, const QString& appName,
                const QString& desktopEntry);
    AwayFeature(const AwayFeature&) = delete;
    AwayFeature& operator=(const AwayFeature&) = delete;

    AwayFacade& facade() { return m_facade; }
    AwayGuard& guard() { return m_guard; }

private:
    AwaySettings m_settings;
    DesktopNotifier m_notifier;
    IdleSourceChain m_idle;
    AwayGuard m_guard;
    LongTimerWatch m_longTimer;
    AwayFacade m_facade;
};

} // namespace velmora
