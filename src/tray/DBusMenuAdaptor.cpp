/*
 * Answers the panel's dbusmenu calls from a flat TrayMenu: the root, id 0, holds every item as a
 * direct child, and an item's id is its menu index plus one. Properties are built on each call by
 * propertiesOf and trimmed to what the caller asked for. Clicks are passed to the menu on a later
 * turn of the event loop, and enabled changes are pushed as they happen.
 */
#include "DBusMenuAdaptor.h"

#include <QTimer>

namespace velmora {

namespace {

constexpr int rootId = 0;

// An empty name list asks for every property; otherwise only the listed keys are kept, e.g. the
// names {label} turn {label, enabled} into {label}.
QVariantMap selected(QVariantMap properties, const QStringList& names)
{
    if (names.isEmpty())
        return properties;
    for (auto it = properties.begin(); it != properties.end();) {
        if (names.contains(it.key()))
            ++it;
        else
            it = properties.erase(it);
    }
    return properties;
}

} // namespace

DBusMenuAdaptor::DBusMenuAdaptor(QObject* exported, TrayMenu& menu)
    : QDBusAbstractAdaptor(exported), m_menu(menu)
{
    connect(&m_menu, &TrayMenu::itemChanged, this, [this](int index) {
        // Only enabled is sent; id 0 is the root, so index 0 maps to id 1.
        const int id = index + 1;
        emit ItemsPropertiesUpdated(
            {DBusMenuItem{id, {{QStringLiteral("enabled"), m_menu.items()[index].enabled}}}}, {});
    });
}

bool DBusMenuAdaptor::exists(int id) const
{
    // With three items the ids 0 to 3 exist; negative ids never do.
    return id >= rootId && id <= static_cast<int>(m_menu.items().size());
}

QVariantMap DBusMenuAdaptor::propertiesOf(int id, const QStringList& names) const
{
    QVariantMap properties;
    if (id == rootId) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (exists(id)) {
        const TrayMenuItem& item = m_menu.items()[id - 1];
        if (item.isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), item.label);
            if (!item.enabled)
                properties.insert(QStringLiteral("enabled"), false);
        }
    }
    return selected(properties, names);
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout)
{
    // An unknown parent id is answered with the root layout instead of an error.
    const int id = exists(parentId) ? parentId : rootId;
    layout = DBusMenuLayoutItem{id, propertiesOf(id, propertyNames), {}};
    // Any depth other than 0, including -1 for unlimited, lists the items, which have no children
    // of their own.
    if (id == rootId && recursionDepth != 0) {
        for (int child = 1; child <= static_cast<int>(m_menu.items().size()); ++child)
            layout.children.append(DBusMenuLayoutItem{child, propertiesOf(child, propertyNames), {}});
    }
    return m_revision;
}

DBusMenuItemList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemList result;
    // No ids means every item, the root included.
    if (ids.isEmpty()) {
        for (int id = rootId; id <= static_cast<int>(m_menu.items().size()); ++id)
            result.append({id, propertiesOf(id, propertyNames)});
        return result;
    }
    for (const int id : ids) {
        if (exists(id))
            result.append({id, propertiesOf(id, propertyNames)});
    }
    return result;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name)
{
    // An unknown id or property name gives an invalid variant.
    return QDBusVariant(propertiesOf(id, {}).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    handleEvent(id, eventId);
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events)
{
    QList<int> idErrors;
    for (const auto& event : events) {
        if (!handleEvent(event.id, event.eventId))
            idErrors.append(event.id);
    }
    return idErrors;
}

bool DBusMenuAdaptor::handleEvent(int id, const QString& eventId)
{
    if (!exists(id))
        return false;
    // A click on the root is accepted but does nothing.
    if (eventId == QStringLiteral("clicked") && id != rootId) {
        // After the panel has its reply: the chosen action may quit the program.
        QTimer::singleShot(0, &m_menu,
                           [menu = &m_menu, itemId = m_menu.items()[id - 1].id] { menu->choose(itemId); });
    }
    return true;
}

bool DBusMenuAdaptor::AboutToShow(int)
{
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (const int id : ids) {
        if (!exists(id))
            idErrors.append(id);
    }
    // No item ever needs refreshing; only unknown ids are reported back.
    return {};
}

} // namespace velmora
