/*
 * Acts on requests handed over by later starts: activation shows the popover at the pointer,
 * "toggle" toggles it at the tray icon, and "quit" quits. Both lambdas dereference m_tray.tray, so
 * it must be set before any request arrives.
 */
#include "LaterStartRequests.h"

#include <QCoreApplication>

namespace velmora {

LaterStartRequests::LaterStartRequests(ApplicationInstance& instance, PopoverWindow& popover,
                                       const TrayState& tray)
    : m_popover(popover), m_tray(tray)
{
    connect(&instance, &ApplicationInstance::activateRequested, this,
            [this] { m_popover.showAtPointer(*m_tray.tray); });
    connect(&instance, &ApplicationInstance::actionRequested, this, [this](const QString& action) {
        if (action == QStringLiteral("toggle"))
            m_popover.toggleOnRequest(*m_tray.tray);
        else if (action == QStringLiteral("quit"))
            QCoreApplication::quit();
    });
}

} // namespace velmora
