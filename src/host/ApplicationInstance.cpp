/*
 * Keeps one running instance per session through the D-Bus session bus. claim exports the adaptor
 * at the path derived from the identifier, then asks for the name with no queueing or replacement.
 * handOver, for a start that finds the name held elsewhere, calls the matching Application method
 * on the holder and waits up to the timeout. The destructor releases only what claim recorded as
 * obtained.
 */
#include "ApplicationInstance.h"

#include "ApplicationAdaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace velmora {

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
// A running Velmora answers at once; one that hangs must not keep a shortcut's process alive.
constexpr int handOverTimeoutMs = 10'000;

} // namespace

ApplicationInstance::ApplicationInstance(QDBusConnection bus, QString applicationId)
    : m_bus(std::move(bus)), m_applicationId(std::move(applicationId))
{
    // The adaptor takes this object as its parent, so it is deleted along with it; ExportAdaptors
    // in claim publishes it.
    new ApplicationAdaptor(*this);
}

ApplicationInstance::~ApplicationInstance()
{
    if (m_nameTaken)
        m_bus.unregisterService(m_applicationId);
    if (m_registered)
        m_bus.unregisterObject(objectPath(m_applicationId));
}

QString ApplicationInstance::objectPath(const QString& applicationId)
{
    // For example "a.b.C" becomes "/a/b/C".
    return QLatin1Char('/') + QString(applicationId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

ApplicationInstance::Claim ApplicationInstance::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        m_failure = QStringLiteral("no session bus");
        return Claim::Unavailable;
    }
    if (!m_registered) {
        // A successful registration is kept, so a repeated claim only asks for the name again.
        m_registered =
            m_bus.registerObject(objectPath(m_applicationId), this, QDBusConnection::ExportAdaptors);
        if (!m_registered) {
            m_failure = m_bus.lastError().message();
            return Claim::Unavailable;
        }
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(m_applicationId, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        m_failure = reply.error().message();
        return Claim::Unavailable;
    }
    // Any reply other than ServiceRegistered means another process owns the name.
    m_nameTaken = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_nameTaken ? Claim::Taken : Claim::HeldElsewhere;
}

QString ApplicationInstance::handOver(StartRequest request)
{
    QDBusMessage call;
    const QString path = objectPath(m_applicationId);
    if (request == StartRequest::Show) {
        call = QDBusMessage::createMethodCall(m_applicationId, path, applicationInterface,
                                              QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(m_applicationId, path, applicationInterface,
                                              QStringLiteral("ActivateAction"));
        call << (request == StartRequest::Toggle ? QStringLiteral("toggle") : QStringLiteral("quit"))
             << QVariantList() << QVariantMap();
    }
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, handOverTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return {};
}

} // namespace velmora
