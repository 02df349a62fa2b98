/*
 * Turns the freedesktop screen saver's ActiveChanged signal into away spans. start connects to the
 * signal and asks GetActive; if the saver is already on, the absence is taken to start now.
 * Whenever the saver comes on, m_leftAtMs is set to now, and noteLeaving moves it back by the
 * session idle time. When it goes off, the span from m_leftAtMs to now is emitted. start and stop
 * bump m_generation, so a reply from an earlier period is dropped.
 */
#include "ScreenSaverIdleSource.h"

#include "AwayBusNames.h"
#include "DBusCall.h"

#include <QPointer>

namespace velmora {
namespace {

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(awaybus::screenSaverService, awaybus::screenSaverPath,
                                          awaybus::screenSaverInterface, method);
}

} // namespace

ScreenSaverIdleSource::ScreenSaverIdleSource(QDBusConnection bus, Clock& clock)
    : m_bus(std::move(bus)), m_clock(clock)
{
}

ScreenSaverIdleSource::~ScreenSaverIdleSource()
{
    stop();
}

QCoro::Task<bool> ScreenSaverIdleSource::start(qint64 /*thresholdMs: the screen saver's own delay rules*/)
{
    stop();
    const quint64 generation = ++m_generation;
    m_listening =
        m_bus.connect(awaybus::screenSaverService, awaybus::screenSaverPath, awaybus::screenSaverInterface,
                      QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool)));
    QPointer<ScreenSaverIdleSource> self(this);
    const QDBusMessage reply = co_await callWithDeadline(m_bus, screenSaverCall(QStringLiteral("GetActive")));
    if (!self || generation != m_generation)
        co_return false;
    if (!answered(reply)) {
        stop();
        co_return false;
    }
    // The !m_leftAtMs test keeps a time already set by an ActiveChanged signal that arrived while
    // GetActive was pending.
    if (reply.arguments().constFirst().toBool() && !m_leftAtMs) {
        // Already on: the absence began with the last input.
        m_leftAtMs = m_clock.nowMs();
        [[maybe_unused]] const auto asking = noteLeaving(generation);
    }
    co_return true;
}

void ScreenSaverIdleSource::stop()
{
    ++m_generation;
    m_leftAtMs.reset();
    if (m_listening)
        m_bus.disconnect(awaybus::screenSaverService, awaybus::screenSaverPath, awaybus::screenSaverInterface,
                         QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool)));
    m_listening = false;
}

void ScreenSaverIdleSource::onActiveChanged(bool active)
{
    if (active) {
        m_leftAtMs = m_clock.nowMs();
        [[maybe_unused]] const auto asking = noteLeaving(m_generation);
    } else if (const std::optional<qint64> left = std::exchange(m_leftAtMs, std::nullopt)) {
        emit away(*left, m_clock.nowMs());
    }
}

QCoro::Task<void> ScreenSaverIdleSource::noteLeaving(quint64 generation)
{
    const qint64 askedAt = m_clock.nowMs();
    QPointer<ScreenSaverIdleSource> self(this);
    const QDBusMessage reply =
        co_await callWithDeadline(m_bus, screenSaverCall(QStringLiteral("GetSessionIdleTime")));
    // An empty m_leftAtMs means the saver went off during the call and the span was already
    // emitted.
    if (!self || generation != m_generation || !m_leftAtMs || !answered(reply))
        co_return;
    // Seconds without input when the screen saver came on.
    const qint64 idleMs = qint64(reply.arguments().constFirst().toUInt()) * 1000;
    // Example: asked at T with 300 s idle gives T minus 300,000. This is earlier than the time the
    // saver came on, so min takes it.
    m_leftAtMs = std::min(*m_leftAtMs, askedAt - idleMs);
}

} // namespace velmora
