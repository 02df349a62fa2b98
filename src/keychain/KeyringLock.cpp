/*
 * Asks the Secret Service over the session bus whether the collection behind the "default" alias
 * is locked, in two asynchronous calls. ReadAlias yields the collection's path, then the
 * collection's Locked property is read. Any error reply, empty reply or missing collection gives
 * false. On platforms other than Unix, and on Apple's, the answer is always false.
 */
#include "KeyringLock.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <QCoro/QCoroDBus>
#endif

namespace velmora {

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

QCoro::Task<QDBusMessage> callSecrets(QDBusMessage call)
{
    // asyncCall leaves the event loop running; the await resumes with either the reply or an error
    // message.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    co_return co_await pending;
}

} // namespace

QCoro::Task<bool> defaultCollectionIsLocked()
{
    QDBusMessage readAlias = QDBusMessage::createMethodCall(
        secretsService, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusMessage alias = co_await callSecrets(readAlias);
    // An error reply, as when no Secret Service answers, counts as unknown and is reported as not
    // locked.
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        co_return false;
    const QString collection = alias.arguments().constFirst().value<QDBusObjectPath>().path();
    // "/" means no default collection exists yet.
    if (collection.isEmpty() || collection == u"/")
        co_return false;

    QDBusMessage getLocked = QDBusMessage::createMethodCall(
        secretsService, collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name, then the property name; the reply wraps the value
    // in a variant.
    getLocked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage locked = co_await callSecrets(getLocked);
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty())
        co_return false;
    // The wrapped value is unwrapped twice, from D-Bus variant to QVariant, then converted to
    // bool.
    co_return locked.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

#else

QCoro::Task<bool> defaultCollectionIsLocked()
{
    co_return false;
}

#endif

} // namespace velmora
