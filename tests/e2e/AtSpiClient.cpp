/*
 * Reads applications from the accessibility bus over D-Bus. connect turns accessibility on for the
 * session, asks the session bus for the accessibility bus's address and opens a private connection
 * to it. Every later query goes through that connection, so connect must succeed first. call sends
 * blocking method calls with a five-second limit, property reads values through the standard
 * Properties interface, and the remaining methods turn replies into names, roles, state masks,
 * rectangles and text. applicationOf finds a process's root among the registry's children, and
 * find and dump walk the showing tree beneath a root.
 */
#include "AtSpiClient.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace velmora::testing {
namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int kCallTimeoutMs = 5000;

// Reads a D-Bus array of (service name, object path) structures, which is how GetChildren lists
// objects, into AccessibleRef values.
QList<AccessibleRef> referencesIn(const QDBusArgument& argument)
{
    QList<AccessibleRef> references;
    argument.beginArray();
    while (!argument.atEnd()) {
        AccessibleRef reference;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> reference.service >> path;
        argument.endStructure();
        reference.path = path.path();
        references.append(reference);
    }
    argument.endArray();
    return references;
}

} // namespace

QString AtSpiClient::connect()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    const QString busService = QStringLiteral("org.a11y.Bus");
    const QString busPath = QStringLiteral("/org/a11y/bus");
    auto enable = QDBusMessage::createMethodCall(
        busService, busPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // The new value is wrapped in QDBusVariant because Properties.Set takes its value as a D-Bus
    // variant.
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = session.call(enable, QDBus::Block, kCallTimeoutMs);
    if (enabled.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("could not switch accessibility on: ") + enabled.errorMessage();
    // The accessibility bus is a separate bus, so its address must be asked for before anything
    // can be read from it.
    const QDBusReply<QString> address = session.call(
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetAddress")),
        QDBus::Block, kCallTimeoutMs);
    if (!address.isValid())
        return QStringLiteral("no accessibility bus: ") + address.error().message();
    m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("velmora-e2e-accessibility"));
    if (!m_bus.isConnected())
        return QStringLiteral("could not connect to the accessibility bus: ") + m_bus.lastError().message();
    return {};
}

QDBusMessage AtSpiClient::call(const AccessibleRef& object, const QString& interface, const QString& method,
                               const QVariantList& arguments)
{
    auto message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
}

QVariant AtSpiClient::property(const AccessibleRef& object, const QString& interface, const QString& name)
{
    const QDBusMessage reply = call(object, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    // An error reply or an empty reply gives an invalid QVariant, which the callers turn into an
    // empty string.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

std::optional<AccessibleRef> AtSpiClient::applicationOf(qint64 pid)
{
    // The registry's root has one child per registered application.
    const QDBusMessage reply = call({kRegistry, kRootPath}, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    for (const AccessibleRef& application :
         referencesIn(reply.arguments().constFirst().value<QDBusArgument>())) {
        // Asks the bus daemon on the accessibility bus which process owns each application's
        // connection. A failed lookup is skipped rather than ending the search.
        const QDBusReply<uint> owner =
            m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetConnectionUnixProcessID"))
                       << application.service);
        if (owner.isValid() && owner.value() == pid)
            return application;
    }
    return std::nullopt;
}

QList<AccessibleRef> AtSpiClient::children(const AccessibleRef& object)
{
    const QDBusMessage reply = call(object, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return referencesIn(reply.arguments().constFirst().value<QDBusArgument>());
}

QString AtSpiClient::name(const AccessibleRef& object)
{
    return property(object, kAccessible, QStringLiteral("Name")).toString();
}

QString AtSpiClient::description(const AccessibleRef& object)
{
    return property(object, kAccessible, QStringLiteral("Description")).toString();
}

QString AtSpiClient::roleName(const AccessibleRef& object)
{
    const QDBusMessage reply = call(object, kAccessible, QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
}

quint64 AtSpiClient::states(const AccessibleRef& object)
{
    const QDBusMessage reply = call(object, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    // The state set arrives as two 32-bit words, low word first. Joining them gives one 64-bit
    // mask that has() indexes by bit number, so Showing at bit 25 lives in the first word. A
    // missing word reads as 0.
    return quint64(words.value(0)) | (quint64(words.value(1)) << 32);
}

QRect AtSpiClient::extents(const AccessibleRef& object)
{
    const QDBusMessage reply =
        call(object, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return {x, y, width, height};
}

QString AtSpiClient::text(const AccessibleRef& object)
{
    const QDBusMessage reply =
        call(object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
}

std::optional<AccessibleInfo> AtSpiClient::find(const AccessibleRef& root,
                                                const std::function<bool(const AccessibleInfo&)>& visit)
{
    // The root itself is never visited, because the queue starts with its children.
    QList<AccessibleRef> queue = children(root);
    while (!queue.isEmpty()) {
        AccessibleInfo info;
        info.ref = queue.takeFirst();
        info.states = states(info.ref);
        // A hidden object is dropped before its children are fetched, so its whole subtree is
        // skipped.
        if (!has(info.states, AccessibleState::Showing))
            continue;
        info.name = name(info.ref);
        info.roleName = roleName(info.ref);
        if (visit(info))
            return info;
        // Children are put in front of the remaining siblings, which makes the walk depth-first in
        // tree order. For example, with root children A and B and A's child A1, the visit order is
        // A, A1, B.
        queue = children(info.ref) + queue;
    }
    return std::nullopt;
}

QString AtSpiClient::dump(const AccessibleRef& root)
{
    QString lines;
    // The walker is held in a std::function so the lambda can call itself recursively.
    const std::function<void(const AccessibleRef&, int)> walk = [&](const AccessibleRef& object, int depth) {
        for (const AccessibleRef& child : children(object)) {
            const quint64 childStates = states(child);
            if (!has(childStates, AccessibleState::Showing))
                continue;
            // Each line is indented two spaces per level of depth. It shows the role in brackets
            // and the quoted name, and adds "(disabled)" when the Enabled bit is clear.
            lines += QString(depth * 2, QLatin1Char(' ')) +
                     QStringLiteral("[%1] \"%2\"%3\n")
                         .arg(roleName(child), name(child),
                              has(childStates, AccessibleState::Enabled) ? QString()
                                                                         : QStringLiteral(" (disabled)"));
            walk(child, depth + 1);
        }
    };
    walk(root, 0);
    return lines;
}

} // namespace velmora::testing
