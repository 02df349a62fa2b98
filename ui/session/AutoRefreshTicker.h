#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velmora {

class Clock;
class ClockTimer;

// Runs the session's refresh check every interval while started, and once right away, as soon as the
// session manager is ready. Stopping drops the pending first run too.
class AutoRefreshTicker : public QObject {
    Q_OBJECT
public:
    using Step = std::function<QCoro::Task<void>()>;

    // `ready` resolves once the first run may go ahead; `tick` is the check, which must not throw.
    AutoRefreshTicker(Clock& clock, qint64 intervalMs, Step ready, Step tick);
    ~AutoRefreshTicker() override;

    void start();
    void stop();

private:
    QCoro::Task<void> firstTick(quint64 generation);

    Clock& m_clock;
    const qint64 m_intervalMs;
    Step m_ready;
    Step m_tick;
    std::unique_ptr<ClockTimer> m_timer;
    quint64 m_generation = 0;
};

} // namespace velmora
