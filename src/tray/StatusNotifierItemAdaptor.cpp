/*
 * Answers StatusNotifierItem property reads by reading the item's current state on each request,
 * so the values cannot fall behind the item. Of the methods, only Activate reaches the item; the
 * others do nothing.
 */
#include "StatusNotifierItemAdaptor.h"

#include "StatusNotifierItem.h"

namespace velmora {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item), m_item(item)
{
    // Parent signals are not relayed; the item emits this adaptor's signals itself.
    setAutoRelaySignals(false);
}

QString StatusNotifierItemAdaptor::id() const
{
    return QStringLiteral("velmora");
}

QString StatusNotifierItemAdaptor::title() const
{
    return QStringLiteral("Velmora");
}

QString StatusNotifierItemAdaptor::iconThemePath() const
{
    return m_item.artwork().themePath();
}

QString StatusNotifierItemAdaptor::iconName() const
{
    return m_item.artwork().iconName(m_item.look());
}

DBusImageList StatusNotifierItemAdaptor::iconPixmap() const
{
    // A list holding one image, the one for the current look.
    return {m_item.artwork().pixmap(m_item.look())};
}

DBusToolTip StatusNotifierItemAdaptor::toolTip() const
{
    // The tooltip carries no icon of its own: the fixed tooltip title is its title and the running
    // description is its body.
    return {QString(), {}, m_item.toolTipTitle(), m_item.running()};
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    // Must match menuPath, where StatusNotifierItem.cpp exports the menu object.
    return QDBusObjectPath(QStringLiteral("/MenuBar"));
}

QString StatusNotifierItemAdaptor::label() const
{
    return m_item.title();
}

void StatusNotifierItemAdaptor::ContextMenu(int, int)
{
    // The panel draws the menu it reads from Menu.
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    m_item.activate(x, y);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}

void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

} // namespace velmora
