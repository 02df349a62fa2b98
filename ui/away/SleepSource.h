#pragma once

#include "IdleSource.h"
#include "ui/foundation/Clock.h"

#include <QDBusConnection>

#include <optional>

namespace velmora {

// logind's announcements on the system bus: the time the computer sleeps counts as time away.
class SleepSource final : public IdleSource {
    Q_OBJECT
public:
    SleepSource(QDBusConnection systemBus, Clock& clock);
    ~SleepSource() override;

    // Succeeds whenever the bus is there: logind speaks only when the computer goes to sleep.
    QCoro::Task<bool> start(qint64 thresholdMs) override;
    void stop() override;

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    Clock& m_clock;
    bool m_listening = false;
    std::optional<qint64> m_asleepSinceMs;
};

} // namespace velmora
