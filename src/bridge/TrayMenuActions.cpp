/*
 * Turns the id of a chosen tray menu item into its action: opening the web app through the
 * injected opener, signing out, or quitting; any other id does nothing.
 */
#include "TrayMenuActions.h"

#include "src/diagnostics/Diagnostics.h"

#include <QCoreApplication>

namespace velmora {

TrayMenuActions::TrayMenuActions(TrayMenu& menu, const TrayState& tray, PopoverWindow& popover,
                                 HostEvents& events, QUrl webAppAddress, UrlOpener openUrl)
    : m_tray(tray), m_popover(popover), m_events(events), m_webAppAddress(std::move(webAppAddress)),
      m_openUrl(std::move(openUrl))
{
    connect(&menu, &TrayMenu::chosen, this, &TrayMenuActions::handle);
}

void TrayMenuActions::handle(const QString& itemId)
{
    if (itemId == QStringLiteral("open-velmora")) {
        if (!m_openUrl(m_webAppAddress))
            writeDiagnostic(QStringLiteral("could not open %1: no web browser could be started for it")
                                .arg(m_webAppAddress.toString()));
    } else if (itemId == QStringLiteral("sign-out")) {
        m_events.emitEvent(QStringLiteral("tray://sign-out"), QJsonValue::Null);
        m_popover.showPopover(*m_tray.tray);
    } else if (itemId == QStringLiteral("quit")) {
        QCoreApplication::quit();
    }
}

} // namespace velmora
