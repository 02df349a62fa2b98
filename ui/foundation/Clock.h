#pragma once

#include <QObject>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

// A timer made by a Clock. It starts when created and stops when destroyed.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockTimer() override = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void fired();
};

// The one source of "now" and of timers for the UI layer, so that tests can drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time, milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // A reading that never goes backwards; only differences between readings mean anything.
    virtual qint64 monotonicMs() const = 0;

    // One-shot or repeating timer, firing `fired` every intervalMs until stopped or destroyed.
    virtual std::unique_ptr<ClockTimer> startTimer(qint64 intervalMs, bool repeating) = 0;

    // Suspends the calling coroutine for ms milliseconds of this clock's time.
    QCoro::Task<void> sleep(qint64 ms);
};

} // namespace velmora
