/*
 * Reports time away using GNOME's idle monitor over D-Bus. start adds an idle watch for the
 * threshold. When that watch fires, followAbsence dates the leaving from the threshold and the
 * monitor's idle time, then adds a user-active watch. When the user-active watch fires, away is
 * emitted and a new idle watch is added, so the two kinds of watch alternate. Each coroutine
 * captures m_generation and acts on its reply only if the value still matches; a watch added too
 * late is removed again.
 */
#include "MutterIdleSource.h"

#include "AwayBusNames.h"
#include "DBusCall.h"

#include <QDBusPendingCall>
#include <QPointer>

namespace velmora {
namespace {

QDBusMessage monitorCall(const QString& method)
{
    return QDBusMessage::createMethodCall(awaybus::mutterService, awaybus::mutterPath,
                                          awaybus::mutterInterface, method);
}

} // namespace

MutterIdleSource::MutterIdleSource(QDBusConnection bus, Clock& clock) : m_bus(std::move(bus)), m_clock(clock)
{
}

MutterIdleSource::~MutterIdleSource()
{
    stop();
}

QCoro::Task<bool> MutterIdleSource::start(qint64 thresholdMs)
{
    stop();
    // Captured before any await; a stop or a new start during the call makes it stale.
    const quint64 generation = ++m_generation;
    m_thresholdMs = thresholdMs;
    // Only the monitor's own signals count: Qt matches the sender against the name's current owner.
    m_listening = m_bus.connect(awaybus::mutterService, awaybus::mutterPath, awaybus::mutterInterface,
                                QStringLiteral("WatchFired"), this, SLOT(onWatchFired(uint)));
    // Turns null if the source is destroyed while the call is pending, so no member is touched
    // after that.
    QPointer<MutterIdleSource> self(this);
    QDBusMessage add = monitorCall(QStringLiteral("AddIdleWatch"));
    add << quint64(thresholdMs);
    const std::optional<uint> watch = co_await addWatch(add);
    if (!self)
        co_return false;
    if (generation != m_generation) {
        // Copied because removeWatch takes a reference and clears it, and watch is const.
        std::optional<uint> late = watch;
        removeWatch(late);
        co_return false;
    }
    if (!watch) {
        // A failed add also undoes the signal connection made above.
        stop();
        co_return false;
    }
    m_idleWatch = watch;
    co_return true;
}

void MutterIdleSource::stop()
{
    // Bumping here makes every coroutine of the ending period drop its reply.
    ++m_generation;
    removeWatch(m_idleWatch);
    removeWatch(m_activeWatch);
    if (m_listening)
        m_bus.disconnect(awaybus::mutterService, awaybus::mutterPath, awaybus::mutterInterface,
                         QStringLiteral("WatchFired"), this, SLOT(onWatchFired(uint)));
    m_listening = false;
}

void MutterIdleSource::onWatchFired(uint id)
{
    if (m_idleWatch && id == *m_idleWatch) {
        // Removed so it cannot fire again during this same absence.
        removeWatch(m_idleWatch);
        // The task is not awaited here; it checks the generation itself after its reply.
        [[maybe_unused]] const auto following = followAbsence(m_generation);
    } else if (m_activeWatch && id == *m_activeWatch) {
        m_activeWatch.reset(); // a user-active watch fires once and is gone
        emit away(m_leftAtMs, m_clock.nowMs());
        [[maybe_unused]] const auto arming = armIdleWatch(m_generation);
    }
}

QCoro::Task<void> MutterIdleSource::followAbsence(quint64 generation)
{
    // Idle for at least the threshold by now; the monitor knows since when exactly (a watch may fire late,
    // after the computer slept).
    const qint64 firedAt = m_clock.nowMs();
    // Example: with a 300,000 ms threshold the leaving is first put at firedAt minus 300,000.
    m_leftAtMs = firedAt - m_thresholdMs;
    QPointer<MutterIdleSource> self(this);
    const QDBusMessage idle = co_await callWithDeadline(m_bus, monitorCall(QStringLiteral("GetIdletime")));
    if (!self || generation != m_generation)
        co_return;
    if (answered(idle))
        m_leftAtMs = std::min(m_leftAtMs, firedAt - qint64(idle.arguments().constFirst().toULongLong()));
    co_await armActiveWatch(generation);
}

QCoro::Task<std::optional<uint>> MutterIdleSource::addWatch(QDBusMessage call)
{
    const QDBusMessage reply = co_await callWithDeadline(m_bus, call);
    if (!answered(reply))
        co_return std::nullopt;
    co_return reply.arguments().constFirst().toUInt();
}

QCoro::Task<void> MutterIdleSource::armActiveWatch(quint64 generation)
{
    QPointer<MutterIdleSource> self(this);
    const std::optional<uint> watch = co_await addWatch(monitorCall(QStringLiteral("AddUserActiveWatch")));
    if (self)
        keepWatch(m_activeWatch, watch, generation);
}

QCoro::Task<void> MutterIdleSource::armIdleWatch(quint64 generation)
{
    QPointer<MutterIdleSource> self(this);
    QDBusMessage add = monitorCall(QStringLiteral("AddIdleWatch"));
    add << quint64(m_thresholdMs);
    const std::optional<uint> watch = co_await addWatch(add);
    if (self)
        keepWatch(m_idleWatch, watch, generation);
}

void MutterIdleSource::keepWatch(std::optional<uint>& slot, std::optional<uint> watch, quint64 generation)
{
    if (generation == m_generation)
        slot = watch;
    else
        removeWatch(watch); // added for a period that has ended meanwhile
}

void MutterIdleSource::removeWatch(std::optional<uint>& watch)
{
    if (!watch)
        return;
    QDBusMessage remove = monitorCall(QStringLiteral("RemoveWatch"));
    // std::exchange clears the caller's slot before sending, so the same watch id is never removed
    // twice.
    remove << *std::exchange(watch, std::nullopt);
    // The reply is not awaited; removal is sent and forgotten.
    m_bus.asyncCall(remove, awaybus::callDeadlineMs);
}

} // namespace velmora
