/*
 * Converts the tray's D-Bus structures to and from QDBusArgument and registers them with Qt's type
 * system, so the adaptors can use them as property, argument and signal types. Each operator pair
 * writes and then reads the same fields in the same order inside one D-Bus structure, and that
 * order fixes the wire signature given in the header, such as (iiay) for an image. The menu layout
 * item nests itself: its children go out as an array of variants, each wrapping another layout
 * item, and come back by unwrapping each variant through the same operator. registerDBusTrayTypes
 * must run before any of these types is sent or received.
 */
#include "DBusTrayTypes.h"

#include <QDBusMetaType>

namespace velmora {

void registerDBusTrayTypes()
{
    // Each call hooks the matching operator<< and operator>> pair below into QtDBus. The list
    // aliases are registered separately because QtDBus treats a QList of a custom struct as its
    // own type.
    qDBusRegisterMetaType<DBusImage>();
    qDBusRegisterMetaType<DBusImageList>();
    qDBusRegisterMetaType<DBusToolTip>();
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<DBusMenuItemList>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    // QtDBus finds signal and slot parameter types by their spelled names.
    qRegisterMetaType<DBusImageList>("velmora::DBusImageList");
    qRegisterMetaType<DBusMenuItemList>("velmora::DBusMenuItemList");
    qRegisterMetaType<DBusMenuItemKeysList>("velmora::DBusMenuItemKeysList");
    qRegisterMetaType<DBusMenuEventList>("velmora::DBusMenuEventList");
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image)
{
    argument.beginStructure();
    // Two int32 values and a byte array make the (iiay) signature. Reading must take the fields in
    // this same order.
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image)
{
    argument.beginStructure();
    // Reads the fields in exactly the order operator<< writes them, so the two stay symmetric.
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip)
{
    argument.beginStructure();
    // The images go through the DBusImage operators above, which gives the nested a(iiay) inside
    // (sa(iiay)ss).
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.body;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.body;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is declared up front, so an item with no children still produces a valid
    // empty 'av'.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    // Cleared first so that reading into a reused item does not append to its old children.
    item.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // A received variant holds a QDBusArgument, and qdbus_cast reads it back through this
        // operator, one level deeper each time.
        item.children.append(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item)
{
    argument.beginStructure();
    // (ia{sv}): the item id and its property map, with no children.
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys)
{
    argument.beginStructure();
    // (ias): an item id with a list of property names.
    argument << keys.id << keys.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys)
{
    argument.beginStructure();
    argument >> keys.id >> keys.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    // (isvu): item id, event name, variant payload and an unsigned timestamp, in that order.
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace velmora
