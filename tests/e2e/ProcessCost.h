#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>

namespace velmora::testing {

// What a process costs over a stretch of time, from the kernel's own counters, per thread id (threads that
// end meanwhile count up to their last sample): wake-ups (voluntary and involuntary context switches) and
// CPU time in nanoseconds (the scheduler's run time: clock ticks are too coarse for a program that barely
// runs); and its memory at the end.
class ProcessCost {
public:
    struct Thread {
        QString name;
        qint64 atStart = 0; // 0 for a thread born during the stretch
        qint64 latest = 0;
        qint64 cpuNsAtStart = 0;
        qint64 cpuNsLatest = 0;
        bool ended = false;
    };
    struct Memory {
        qint64 rssKiB = 0;
        qint64 pssKiB = 0;
        qint64 ussKiB = 0; // private pages: what ending the process gives back
    };

    explicit ProcessCost(qint64 pid);

    // Starts a stretch: the counters read now are its base.
    void start();
    // Reads every thread's counters again; call often enough (a few times a second) that a thread that
    // ends between two samples loses little.
    void sample();
    // Ends the stretch with a last sample.
    void stop();

    double seconds() const { return m_wallSeconds; }
    qint64 wakeUps() const;
    double wakeUpsPerSecond() const { return m_wallSeconds > 0 ? wakeUps() / m_wallSeconds : 0; }
    double cpuPercent() const;
    const QMap<qint64, Thread>& threads() const { return m_threads; }

    static Memory memoryOf(qint64 pid);

private:
    qint64 m_pid;
    QMap<qint64, Thread> m_threads;
    QElapsedTimer m_wall;
    double m_wallSeconds = 0;
};

} // namespace velmora::testing
