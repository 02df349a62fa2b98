#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

struct AwaySpan {
    qint64 leftAtMs = 0;
    qint64 backAtMs = 0;
    bool operator==(const AwaySpan&) const = default;
};

// Turns occasional readings of "time since the last input" into absences. A reading idle for at least the
// threshold, followed by one showing input since, is an absence from the last input before it until that
// reading: the return is counted from the last moment the person was seen away, never earlier.
class IdleReadings {
public:
    explicit IdleReadings(qint64 thresholdMs) : m_thresholdMs(thresholdMs) {}

    std::optional<AwaySpan> read(qint64 nowMs, qint64 idleMs);

private:
    struct Reading {
        qint64 atMs;
        qint64 idleMs;
        qint64 sinceMs() const { return atMs - idleMs; }
    };
    qint64 m_thresholdMs;
    std::optional<Reading> m_previous;
};

} // namespace velmora
