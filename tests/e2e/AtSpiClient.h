#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::testing {

// One object of an application's accessibility tree on the accessibility bus.
struct AccessibleRef {
    QString service;
    QString path;
};

// What a search looks at for each object.
struct AccessibleInfo {
    AccessibleRef ref;
    QString name;
    QString roleName;
    quint64 states = 0;
};

// States of the assistive-technology interface (bit numbers).
enum class AccessibleState : int {
    Checked = 4,
    Enabled = 8,
    Focused = 12,
    Sensitive = 24,
    Showing = 25,
    Visible = 30,
};

inline bool has(quint64 states, AccessibleState state)
{
    return (states >> static_cast<int>(state)) & 1u;
}

// Reads applications the way a screen reader does: over the accessibility bus, through the interfaces that
// the toolkits export there.
class AtSpiClient {
public:
    // Switches accessibility on for the session, as a screen reader does when it starts, and connects to
    // the accessibility bus. Empty when done, else why not.
    QString connect();

    // The accessibility root of the application run by this process, once it has registered.
    std::optional<AccessibleRef> applicationOf(qint64 pid);

    QList<AccessibleRef> children(const AccessibleRef& object);
    QString name(const AccessibleRef& object);
    QString description(const AccessibleRef& object);
    QString roleName(const AccessibleRef& object);
    quint64 states(const AccessibleRef& object);
    // On the screen, in pixels.
    QRect extents(const AccessibleRef& object);
    // The whole text of an object that offers the text interface.
    QString text(const AccessibleRef& object);

    // Showing objects under `root` (the root itself excluded), in tree order; the search does not descend
    // into objects that are not showing. Stops at the first object `visit` returns true for.
    std::optional<AccessibleInfo> find(const AccessibleRef& root,
                                       const std::function<bool(const AccessibleInfo&)>& visit);
    // Every showing object under `root`, one line each, indented by depth: for failure messages.
    QString dump(const AccessibleRef& root);

private:
    QDBusMessage call(const AccessibleRef& object, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QVariant property(const AccessibleRef& object, const QString& interface, const QString& name);

    QDBusConnection m_bus{QString()};
};

} // namespace velmora::testing
