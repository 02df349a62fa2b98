/*
 * Turns the tray commands into calls on the TrayState's icon and its sign-out entry.
 */
#include "TrayCommands.h"

namespace velmora {

void TrayCommands::setTitle(const std::optional<QString>& title, const std::optional<QString>& running) const
{
    const bool timerRuns = title && !title->isEmpty();
    // For example, title "1:45" with running "Brand Refresh / Concept" gives the text "1:45 " and
    // the description "Brand Refresh / Concept — 1:45".
    m_tray.tray->setTitle(timerRuns ? *title + QLatin1Char(' ') : QString());
    if (!timerRuns)
        m_tray.tray->setRunning(QString());
    else if (running && !running->isEmpty())
        m_tray.tray->setRunning(*running + QStringLiteral(" — ") + *title);
    else
        m_tray.tray->setRunning(*title);
}

void TrayCommands::setSignedIn(bool signedIn) const
{
    m_tray.sign_out.setEnabled(signedIn);
}

} // namespace velmora
