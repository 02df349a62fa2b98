#pragma once

#include <QObject>
#include <QtGlobal>

#include <QCoro/QCoroTask>

namespace velmora {

// One way of learning that the person left the computer and came back. Times are wall-clock milliseconds
// since the epoch, so that time spent asleep counts.
class IdleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IdleSource() override = default;

    // Starts noticing absences of at least thresholdMs. False when this desktop does not offer the source;
    // it then reports nothing.
    virtual QCoro::Task<bool> start(qint64 thresholdMs) = 0;
    // Stops noticing; an absence under way is forgotten.
    virtual void stop() = 0;

signals:
    // The person was away from leftAtMs until backAtMs.
    void away(qint64 leftAtMs, qint64 backAtMs);
};

} // namespace velmora
