#pragma once

#include "ui/foundation/Clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmora {

// Keeps the week fresh while the popover has focus: a refresh at once on focus, then a 20-second poll
// that reloads on every tick while a timer runs and on every third tick otherwise. Losing focus stops it;
// the tick count starts again from 0 with the next focus.
class PollController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Passed in by the composition root.")
    Q_PROPERTY(bool polling READ isPolling NOTIFY pollingChanged)
public:
    static constexpr qint64 kIntervalMs = 20'000;
    static constexpr int kIdleTicksPerRefresh = 3;

    PollController(Clock& clock, std::function<void()> refresh, std::function<bool()> timerRunning,
                   QObject* parent = nullptr);
    ~PollController() override;

    Q_INVOKABLE void focusGained();
    Q_INVOKABLE void focusLost();

    bool isPolling() const { return m_timer != nullptr; }
    int tickCount() const { return m_ticks; }

signals:
    void pollingChanged();

private:
    void tick();

    Clock& m_clock;
    std::function<void()> m_refresh;
    std::function<bool()> m_timerRunning;
    std::unique_ptr<ClockTimer> m_timer;
    int m_ticks = 0;
};

} // namespace velmora
