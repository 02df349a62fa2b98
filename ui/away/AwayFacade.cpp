#include "AwayFacade.h"

#include "ui/core/DropFailure.h"

namespace velmora {

AwayFacade::AwayFacade(AwayGuard& guard, AwaySettings& settings) : m_guard(guard), m_settings(settings)
{
    m_guardSubscription =
        m_guard.subscribe([this](const AwayGuardState& next, const AwayGuardState& previous) {
            if (next.notice != previous.notice || next.answering != previous.answering)
                emit changed();
        });
    m_settingsSubscription =
        m_settings.subscribe([this](const auto&, const auto&) { emit settingsChanged(); });
}

QString AwayFacade::text() const
{
    const auto& notice = m_guard.state().notice;
    return notice ? awayText(*notice) : QString();
}

QString AwayFacade::stopLabel() const
{
    const auto& notice = m_guard.state().notice;
    return notice ? stopAtLeaveLabel(*notice) : QString();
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
    fireAndForget(m_guard.discard());
}

void AwayFacade::stopAtLeave()
{
    fireAndForget(m_guard.stopAtLeave());
}

} // namespace velmora
