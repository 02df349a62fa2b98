/*
 * Declares the QtDBus adaptor for com.canonical.dbusmenu: its class info gives the interface name
 * and a hand-written introspection whose QtTypeName annotations tie the structured arguments to
 * velmora's D-Bus types. The four read-only properties are constants, the public slots become the
 * bus methods, and the signals are the ones the panel listens for. Out parameters that follow a
 * return value map to the later out arguments in the introspection.
 */
#pragma once

#include "DBusTrayTypes.h"
#include "TrayMenu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>

namespace velmora {

// Publishes a TrayMenu as com.canonical.dbusmenu for the panel to draw. Item n of the menu has the id n + 1;
// the root is 0. Only properties that differ from the protocol's defaults are sent.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO(
        "D-Bus Introspection",
        "  <interface name=\"com.canonical.dbusmenu\">\n"
        "    <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
        "    <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
        "    <method name=\"GetLayout\">\n"
        "      <arg name=\"parentId\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
        "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
        "      <arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" "
        "value=\"velmora::DBusMenuLayoutItem\"/>\n"
        "    </method>\n"
        "    <method name=\"GetGroupProperties\">\n"
        "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
        "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
        "      <arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;int&gt;\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
        "value=\"velmora::DBusMenuItemList\"/>\n"
        "    </method>\n"
        "    <method name=\"GetProperty\">\n"
        "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"Event\">\n"
        "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"eventId\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"data\" type=\"v\" direction=\"in\"/>\n"
        "      <arg name=\"timestamp\" type=\"u\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"EventGroup\">\n"
        "      <arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>\n"
        "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" "
        "value=\"velmora::DBusMenuEventList\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QList&lt;int&gt;\"/>\n"
        "    </method>\n"
        "    <method name=\"AboutToShow\">\n"
        "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"needUpdate\" type=\"b\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"AboutToShowGroup\">\n"
        "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
        "      <arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>\n"
        "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QList&lt;int&gt;\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QList&lt;int&gt;\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" value=\"QList&lt;int&gt;\"/>\n"
        "    </method>\n"
        "    <signal name=\"ItemsPropertiesUpdated\">\n"
        "      <arg name=\"updatedProps\" type=\"a(ia{sv})\"/>\n"
        "      <arg name=\"removedProps\" type=\"a(ias)\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
        "value=\"velmora::DBusMenuItemList\"/>\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" "
        "value=\"velmora::DBusMenuItemKeysList\"/>\n"
        "    </signal>\n"
        "    <signal name=\"LayoutUpdated\">\n"
        "      <arg name=\"revision\" type=\"u\"/>\n"
        "      <arg name=\"parent\" type=\"i\"/>\n"
        "    </signal>\n"
        "    <signal name=\"ItemActivationRequested\">\n"
        "      <arg name=\"id\" type=\"i\"/>\n"
        "      <arg name=\"timestamp\" type=\"u\"/>\n"
        "    </signal>\n"
        "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // Attaches as an adaptor child of exported, the object put on the bus, and holds menu by
    // reference, so the menu must outlive the adaptor.
    DBusMenuAdaptor(QObject* exported, TrayMenu& menu);

    // The dbusmenu protocol version this adaptor speaks.
    uint version() const { return 3; }
    // Fixed left-to-right, whatever the locale.
    QString textDirection() const { return QStringLiteral("ltr"); }
    // Always normal, never asking the panel to draw attention.
    QString status() const { return QStringLiteral("normal"); }
    // No icon theme directories are offered.
    QStringList iconThemePath() const { return {}; }

public slots:
    // The revision is the return value and layout is the out parameter, matching the
    // introspection's revision and then layout outputs.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   velmora::DBusMenuLayoutItem& layout);
    // For an empty list the items come back in id order, else in the order asked, with unknown ids
    // left out.
    velmora::DBusMenuItemList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    // A property left at its default, such as enabled on an enabled item, reads as an empty
    // variant.
    QDBusVariant GetProperty(int id, const QString& name);
    // data and timestamp are ignored; an unknown id is dropped without an error reply.
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    // Returns the ids that name no item; the other events are still handled.
    QList<int> EventGroup(const velmora::DBusMenuEventList& events);
    // Always false: opening a menu never changes the layout.
    bool AboutToShow(int id);
    // The return value is updatesNeeded, always empty; each unknown id is appended to idErrors.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    // Emitted once per TrayMenu::itemChanged with a single item and its enabled value;
    // removedProps is always empty.
    void ItemsPropertiesUpdated(const velmora::DBusMenuItemList& updatedProps,
                                const velmora::DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // True for the root and for ids 1 up to the item count.
    bool exists(int id) const;
    // Holds only non-default properties: label for items, type for separators, children-display
    // for the root.
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    // False when the id names no item.
    bool handleEvent(int id, const QString& eventId);

    // Read afresh on every call, so each answer reflects the menu's current items.
    TrayMenu& m_menu;
    // Returned from GetLayout as the layout revision.
    uint m_revision = 1;
};

} // namespace velmora
