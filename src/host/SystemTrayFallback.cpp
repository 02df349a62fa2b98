/*
 * Mirrors the shared tray menu into a QMenu, with one action per item and a separator per
 * separator. Each triggered action goes back to the menu by item id, and Qt's tray icon is shown
 * with this menu. A single click emits activated with a null point.
 */
#include "SystemTrayFallback.h"

#include <QAction>

namespace velmora {

SystemTrayFallback::SystemTrayFallback(TrayMenu& menu, QString toolTipTitle)
    : m_toolTipTitle(std::move(toolTipTitle))
{
    for (const TrayMenuItem& item : menu.items()) {
        if (item.isSeparator()) {
            m_contextMenu.addSeparator();
            continue;
        }
        QAction* action = m_contextMenu.addAction(item.label);
        action->setEnabled(item.enabled);
        // The lambda holds the menu by reference, so the menu must outlive these actions.
        connect(action, &QAction::triggered, &menu, [&menu, id = item.id] { menu.choose(id); });
    }
    connect(&menu, &TrayMenu::itemChanged, this, [this, &menu](int index) {
        // Indexes line up because addSeparator also adds an action, keeping actions() in the same
        // order as the menu's items.
        m_contextMenu.actions().at(index)->setEnabled(menu.items()[index].enabled);
    });

    // XEmbed trays draw on any background: the full-colour application icon stays visible on all of them.
    m_icon.setIcon(QIcon(QStringLiteral(":/velmora/host/icons/velmora.svg")));
    m_icon.setToolTip(m_toolTipTitle);
    m_icon.setContextMenu(&m_contextMenu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click emits activated; double, middle and context clicks do not.
        if (reason == QSystemTrayIcon::Trigger)
            emit activated(QPoint());
    });
    m_icon.show();
}

void SystemTrayFallback::setTitle(const QString& title)
{
    m_title = title;
    // The title goes on a second tool-tip line; an empty title restores the bare tool-tip.
    m_icon.setToolTip(title.isEmpty() ? m_toolTipTitle : m_toolTipTitle + QLatin1Char('\n') + title);
}

std::optional<QRect> SystemTrayFallback::rectangle() const
{
    const QRect geometry = m_icon.geometry();
    // An empty geometry gives no rectangle instead of a zero-size one.
    if (geometry.isEmpty())
        return std::nullopt;
    return geometry;
}

} // namespace velmora
