/*
 * Applies host-command tray title and sign-in state to the shared tray state.
 */
#include "TrayCommands.h"

namespace velmora {

void TrayCommands::setTitle(const std::optional<QString>& title) const
{
    // A non-empty title gets a trailing space; an empty or absent one clears the text.
    m_tray.tray->setTitle(title && !title->isEmpty() ? *title + QLatin1Char(' ') : QString());
}

void TrayCommands::setSignedIn(bool signedIn) const
{
    m_tray.sign_out.setEnabled(signedIn);
}

} // namespace velmora
