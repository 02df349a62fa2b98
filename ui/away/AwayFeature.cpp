/*
 * Builds the forgotten-timer feature from its buses and storage: desktop idle sources over the
 * session bus, tried in order, and sleep over the system bus, always on, then the guard,
 * long-timer watch and facade over them. Members are built in declaration order, which matches the
 * references each one takes from those before it.
 */
#include "AwayFeature.h"

#include "MutterIdleSource.h"
#include "PolledIdleSource.h"
#include "ScreenSaverIdleSource.h"
#include "SleepSource.h"
#include "X11IdleTime.h"

#include <QGuiApplication>

namespace velmora {
namespace {

std::vector<std::unique_ptr<IdleSource>> desktopIdleSources(const QDBusConnection& bus, Clock& clock)
{
    std::vector<std::unique_ptr<IdleSource>> sources;
    // Order is preference: the chain uses the first of these whose start succeeds, so the Mutter
    // source wins over the screen saver, which wins over X11 polling.
    sources.push_back(std::make_unique<MutterIdleSource>(bus, clock));
    sources.push_back(std::make_unique<ScreenSaverIdleSource>(bus, clock));
    // Last, and on X11 only: under Wayland an X server sees only the input of its own clients.
    if (QGuiApplication::platformName() == u"xcb") {
        // Shared so the polling lambda keeps the X11 reader alive as long as the source holds it.
        auto x11 = std::make_shared<X11IdleTime>();
        sources.push_back(std::make_unique<PolledIdleSource>(clock, [x11] { return x11->idleMs(); }));
    }
    return sources;
}

std::vector<std::unique_ptr<IdleSource>> sleepSources(const QDBusConnection& systemBus, Clock& clock)
{
    std::vector<std::unique_ptr<IdleSource>> sources;
    // Goes to the chain's always-on list, so sleep is reported beside whichever desktop source is
    // in use.
    sources.push_back(std::make_unique<SleepSource>(systemBus, clock));
    return sources;
}

} // namespace

AwayFeature::AwayFeature(TimeEntriesStore& entries, Clock& clock, QDBusConnection sessionBus,
                         QDBusConnection systemBus, std::unique_ptr<QSettings> storage,
                         const QString& appName, const QString& desktopEntry)
    : m_settings(std::move(storage)), m_notifier(sessionBus, appName, desktopEntry),
      m_idle(desktopIdleSources(sessionBus, clock), sleepSources(systemBus, clock)),
      m_guard(entries, clock, m_settings, m_idle, m_notifier),
      m_longTimer(entries, clock, m_settings, m_notifier), m_facade(m_guard, m_settings)
{
}

} // namespace velmora
