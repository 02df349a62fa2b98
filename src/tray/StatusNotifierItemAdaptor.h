/*
 * Declares the adaptor that exports org.kde.StatusNotifierItem on a StatusNotifierItem's object.
 * The introspection XML gives QtDBus the interface's names and signatures, and its QtTypeName
 * annotations tie the custom signatures to the velmora types registered in DBusTrayTypes.cpp. Each
 * Q_PROPERTY maps a D-Bus property to a getter. Several getters return constants, and the overlay,
 * attention and movie properties all share emptyText and noImages. The public slots become D-Bus
 * methods and the signals D-Bus signals, matched by name, so renaming a member changes the
 * interface.
 */
#pragma once

#include "DBusTrayTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

namespace velmora {

// A forward declaration is enough here, since the adaptor holds only a reference.
class StatusNotifierItem;

// org.kde.StatusNotifierItem over the state of a StatusNotifierItem.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO(
        "D-Bus Introspection",
        "  <interface name=\"org.kde.StatusNotifierItem\">\n"
        "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
        "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"velmora::DBusImageList\"/>\n"
        "    </property>\n"
        "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"velmora::DBusImageList\"/>\n"
        "    </property>\n"
        "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"velmora::DBusImageList\"/>\n"
        "    </property>\n"
        "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\">\n"
        "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"velmora::DBusToolTip\"/>\n"
        "    </property>\n"
        "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
        "    <property name=\"XAyatanaLabel\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"XAyatanaOrderingIndex\" type=\"u\" access=\"read\"/>\n"
        "    <method name=\"ContextMenu\">\n"
        "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Activate\">\n"
        "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"SecondaryActivate\">\n"
        "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Scroll\">\n"
        "      <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <signal name=\"NewTitle\"/>\n"
        "    <signal name=\"NewIcon\"/>\n"
        "    <signal name=\"NewAttentionIcon\"/>\n"
        "    <signal name=\"NewOverlayIcon\"/>\n"
        "    <signal name=\"NewToolTip\"/>\n"
        "    <signal name=\"NewStatus\">\n"
        "      <arg name=\"status\" type=\"s\"/>\n"
        "    </signal>\n"
        "    <signal name=\"XAyatanaNewLabel\">\n"
        "      <arg name=\"label\" type=\"s\"/>\n"
        "      <arg name=\"guide\" type=\"s\"/>\n"
        "    </signal>\n"
        "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(velmora::DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(velmora::DBusImageList OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(velmora::DBusImageList AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(velmora::DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ label)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    // The adaptor is parented to the item, so Qt destroys it together with the item.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    // A fixed category, whatever the item's state.
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    // The status is fixed; the running state reaches panels through the icon and the tooltip
    // instead.
    QString status() const { return QStringLiteral("Active"); }
    // 0 names no window.
    int windowId() const { return 0; }
    QString iconThemePath() const;
    QString iconName() const;
    DBusImageList iconPixmap() const;
    // Returned for OverlayIconName, AttentionIconName and AttentionMovieName alike.
    QString emptyText() const { return {}; }
    // An empty a(iiay), returned for both the overlay and the attention pixmaps.
    DBusImageList noImages() const { return {}; }
    DBusToolTip toolTip() const;
    // false, so Activate reaches the item while the menu is read from the Menu property.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;
    // Both XAyatanaLabel and XAyatanaLabelGuide read this getter.
    QString label() const;
    // A fixed ordering index of 0.
    uint orderingIndex() const { return 0; }

public slots:
    // Each slot's name and arguments must match the method entries in the introspection XML above.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    // Signals with no arguments only tell panels to read the matching properties again.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    // Carries the new label and its guide, which StatusNotifierItem::setTitle sets to the same
    // text.
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // The item owns this adaptor as its parent, so the reference stays valid for the adaptor's
    // whole life.
    StatusNotifierItem& m_item;
};

} // namespace velmora
