/*
 * Exposes the guard's question and the away settings to the interface as Qt properties, emitting
 * only the change signals whose derived value actually moved. The constructor subscribes to both
 * stores; getters read the stores live, setters write to the settings only on a real change, and
 * the three answers are handed to the guard.
 */
#include "AwayFacade.h"

#include "ui/core/DropFailure.h"

namespace velmora {
namespace {

QString textOf(const AwayGuardState& state)
{
    return state.notice ? awayText(*state.notice) : QString();
}

QString stopLabelOf(const AwayGuardState& state)
{
    return state.notice ? stopAtLeaveLabel(*state.notice) : QString();
}

} // namespace

AwayFacade::AwayFacade(AwayGuard& guard, AwaySettings& settings) : m_guard(guard), m_settings(settings)
{
    m_guardSubscription =
        m_guard.subscribe([this](const AwayGuardState& next, const AwayGuardState& previous) {
            // Derived values are compared, not whole states, so a change that leaves a property
            // equal emits nothing for it: a new notice with the same leave time, shown as HH:mm,
            // keeps stopLabelChanged quiet.
            if (next.notice.has_value() != previous.notice.has_value())
                emit shownChanged();
            if (textOf(next) != textOf(previous))
                emit textChanged();
            if (stopLabelOf(next) != stopLabelOf(previous))
                emit stopLabelChanged();
            if (next.answering != previous.answering)
                emit answeringChanged();
        });
    m_settingsSubscription =
        m_settings.subscribe([this](const AwayPreferences& next, const AwayPreferences& previous) {
            if (next.enabled != previous.enabled)
                emit enabledChanged();
            if (next.thresholdMinutes != previous.thresholdMinutes)
                emit thresholdMinutesChanged();
        });
}

QString AwayFacade::text() const
{
    return textOf(m_guard.state());
}

QString AwayFacade::stopLabel() const
{
    return stopLabelOf(m_guard.state());
}

void AwayFacade::setEnabled(bool enabled)
{
    if (enabled != this->enabled())
        m_settings.setEnabled(enabled);
}

void AwayFacade::setThresholdMinutes(int minutes)
{
    if (minutes != thresholdMinutes())
        m_settings.setThresholdMinutes(minutes);
}

void AwayFacade::keep()
{
    m_guard.keep();
}

void AwayFacade::discard()
{
    // The task goes to fireAndForget instead of being awaited, so this returns before the backend
    // answers.
    fireAndForget(m_guard.discard());
}

void AwayFacade::stopAtLeave()
{
    fireAndForget(m_guard.stopAtLeave());
}

} // namespace velmora
