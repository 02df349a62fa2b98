/*
 * Mirrors the tray title into the window title: m_title keeps the raw text, while the window shows
 * the form windowTitle builds from it.
 */
#include "TaskbarWindowTray.h"

namespace velmora {

TaskbarWindowTray::TaskbarWindowTray(PopoverWindow& popover, bool startedAtLogin) : m_popover(popover)
{
    // m_title is still empty here, so the window first shows "Velmora".
    m_popover.window().setTitle(windowTitle(m_title));
    m_popover.becomeTaskbarWindow(startedAtLogin);
}

void TaskbarWindowTray::setTitle(const QString& title)
{
    m_title = title;
    m_popover.window().setTitle(windowTitle(title));
}

QString TaskbarWindowTray::windowTitle(const QString& title)
{
    const QString text = title.trimmed();
    // Text made only of whitespace counts as empty and gives the plain name.
    return text.isEmpty() ? QStringLiteral("Velmora") : text + QStringLiteral(" \u2014 Velmora");
}

} // namespace velmora
