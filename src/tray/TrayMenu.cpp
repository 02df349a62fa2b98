/*
 * Keeps the tray menu as data and turns changes into signals. Every lookup goes through indexOf,
 * setEnabled signals only a real change, and choose passes on only enabled items, so trays never
 * filter clicks themselves.
 */
#include "TrayMenu.h"

namespace velmora {

TrayMenu::TrayMenu(std::vector<TrayMenuItem> items, QObject* parent)
    : QObject(parent), m_items(std::move(items))
{
}

int TrayMenu::indexOf(const QString& id) const
{
    // This is a linear scan that skips separators, so an empty id always gives -1. With duplicate
    // ids, the first one wins.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].isSeparator() && m_items[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

void TrayMenu::setEnabled(const QString& id, bool enabled)
{
    const int index = indexOf(id);
    if (index < 0 || m_items[index].enabled == enabled)
        return;
    m_items[index].enabled = enabled;
    emit itemChanged(index);
}

bool TrayMenu::isEnabled(const QString& id) const
{
    const int index = indexOf(id);
    return index >= 0 && m_items[index].enabled;
}

void TrayMenu::choose(const QString& id)
{
    if (isEnabled(id))
        emit chosen(id);
}

std::vector<TrayMenuItem> velmoraTrayMenuItems()
{
    return {
        {QStringLiteral("open-velmora"), QStringLiteral("Open Velmora"), true},
        {QStringLiteral("sign-out"), QStringLiteral("Sign out"), false},
        {},
        {QStringLiteral("quit"), QStringLiteral("Quit Velmora"), true},
    };
}

} // namespace velmora
