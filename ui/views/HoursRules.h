#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

// What a press of "−" or "+" asks for.
struct HoursStep {
    enum class Kind { Nothing, Change, Delete };
    Kind kind = Kind::Nothing;
    double hours = 0;
    bool operator==(const HoursStep&) const = default;
};

// Half-hour steps never go below 0; stepping down from exactly half an hour removes the row when it
// can be removed.
HoursStep hoursStep(double value, double delta, bool canDelete);

// The hours to pass on when an edit is committed, or nothing. Text that does not parse or is negative
// changes nothing; a running row always takes what was typed (the backend re-anchors its timer), an idle
// row only a different amount.
std::optional<double> hoursCommit(const QString& text, double value, bool running);

// The text the hours field opens with: the running total or the stored hours, without a unit; empty
// for an idle row at 0 hours.
QString startEditingText(double value, const std::optional<QString>& timerStartedAt, qint64 nowMs,
                         const QString& timeFormat);

// Anything that is not a finite number counts as 0 hours.
double hoursValue(const QVariant& value);

// A step's outcome as QML reads it.
struct HoursStepOutcome {
    Q_GADGET
    QML_VALUE_TYPE(hoursStepOutcome)
    Q_PROPERTY(bool changes MEMBER changes)
    Q_PROPERTY(bool removes MEMBER removes)
    Q_PROPERTY(double hours MEMBER hours)
public:
    bool changes = false;
    bool removes = false;
    double hours = 0;
};

// The rules above for QML.
class HoursRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE velmora::HoursStepOutcome step(const QVariant& value, double delta, bool canDelete) const;
    // A number, or undefined when nothing is to change.
    Q_INVOKABLE QVariant commit(const QString& text, const QVariant& value, bool running) const;
    Q_INVOKABLE QString editingText(const QVariant& value, const QString& timerStartedAt, double nowMs,
                                    const QString& timeFormat) const;
    Q_INVOKABLE QString hoursLabel(const QVariant& value, const QString& timeFormat) const;
    Q_INVOKABLE QString elapsedLabel(const QVariant& value, const QString& timerStartedAt, double nowMs,
                                     const QString& timeFormat) const;
};

} // namespace velmora
