#pragma once

#include "IdleSource.h"
#include "ui/foundation/Clock.h"

#include <QDBusConnection>

#include <optional>

namespace velmora {

// GNOME's idle monitor: it tells us when the person has been idle for the threshold and when they are
// active again, so nothing here polls.
class MutterIdleSource final : public IdleSource {
    Q_OBJECT
public:
    MutterIdleSource(QDBusConnection bus, Clock& clock);
    ~MutterIdleSource() override;

    QCoro::Task<bool> start(qint64 thresholdMs) override;
    void stop() override;

private slots:
    void onWatchFired(uint id);

private:
    QCoro::Task<std::optional<uint>> addWatch(QDBusMessage call);
    QCoro::Task<void> followAbsence(quint64 generation);
    QCoro::Task<void> armActiveWatch(quint64 generation);
    QCoro::Task<void> armIdleWatch(quint64 generation);
    void keepWatch(std::optional<uint>& slot, std::optional<uint> watch, quint64 generation);
    void removeWatch(std::optional<uint>& watch);

    QDBusConnection m_bus;
    Clock& m_clock;
    qint64 m_thresholdMs = 0;
    // Bumped by every start and stop, so that a late reply of an earlier period changes nothing.
    quint64 m_generation = 0;
    bool m_listening = false;
    std::optional<uint> m_idleWatch;
    std::optional<uint> m_activeWatch;
    qint64 m_leftAtMs = 0;
};

} // namespace velmora
