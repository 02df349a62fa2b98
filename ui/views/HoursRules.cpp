/*
 * Turns the hours field's steps, commits and opening text into decisions, and exposes them to QML
 * through HoursRules. Each HoursRules method first reads its QVariant value with hoursValue, so a
 * missing or non-finite value acts as 0 hours, and then hands it to the plain functions. An empty
 * timer-start string from QML becomes no timer before anything is formatted.
 */
#include "HoursRules.h"

#include "ui/core/Durations.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

std::optional<QString> startedAt(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

HoursStep hoursStep(double value, double delta, bool canDelete)
{
    const double next = std::max(0.0, value + delta);
    // Example: value 0.5 with delta -0.5 gives next 0, so a deletable row is removed; value 0.3
    // with the same delta is clamped to 0 and only changed, since deletion needs exactly 0.5.
    if (next == 0 && value == 0.5 && canDelete)
        return {HoursStep::Kind::Delete, 0};
    if (next != value)
        return {HoursStep::Kind::Change, next};
    return {};
}

std::optional<double> hoursCommit(const QString& text, double value, bool running)
{
    const std::optional<double> parsed = parseHoursInput(text);
    if (!parsed || *parsed < 0)
        return std::nullopt;
    // A running row passes on even an equal amount, so the typed value still reaches the backend.
    if (!running && *parsed == value)
        return std::nullopt;
    return parsed;
}

QString startEditingText(double value, const std::optional<QString>& timerStartedAt, qint64 nowMs,
                         const QString& timeFormat)
{
    if (timerStartedAt)
        return formatHours(double(totalMinutes(value, timerStartedAt, nowMs)) / 60.0, timeFormat);
    if (value == 0)
        return {};
    return formatHours(value, timeFormat);
}

double hoursValue(const QVariant& value)
{
    bool ok = false;
    const double hours = value.toDouble(&ok);
    return ok && std::isfinite(hours) ? hours : 0.0;
}

HoursStepOutcome HoursRules::step(const QVariant& value, double delta, bool canDelete) const
{
    const HoursStep outcome = hoursStep(hoursValue(value), delta, canDelete);
    return {outcome.kind == HoursStep::Kind::Change, outcome.kind == HoursStep::Kind::Delete, outcome.hours};
}

QVariant HoursRules::commit(const QString& text, const QVariant& value, bool running) const
{
    const std::optional<double> hours = hoursCommit(text, hoursValue(value), running);
    return hours ? QVariant(*hours) : QVariant();
}

QString HoursRules::editingText(const QVariant& value, const QString& timerStartedAt, double nowMs,
                                const QString& timeFormat) const
{
    // nowMs arrives from QML as a double and is truncated to whole milliseconds.
    return startEditingText(hoursValue(value), startedAt(timerStartedAt), qint64(nowMs), timeFormat);
}

QString HoursRules::hoursLabel(const QVariant& value, const QString& timeFormat) const
{
    return formatHoursWithUnit(hoursValue(value), timeFormat);
}

QString HoursRules::elapsedLabel(const QVariant& value, const QString& timerStartedAt, double nowMs,
                                 const QString& timeFormat) const
{
    return formatElapsed(hoursValue(value), startedAt(timerStartedAt), qint64(nowMs), timeFormat);
}

} // namespace velmora
