/*
 * Turns incoming org.freedesktop.Application calls into ApplicationInstance signals: Activate and
 * Open both emit activateRequested, and ActivateAction forwards only "toggle" and "quit", dropping
 * all parameters.
 */
#include "ApplicationAdaptor.h"

#include "ApplicationInstance.h"

namespace velmora {

ApplicationAdaptor::ApplicationAdaptor(ApplicationInstance& instance)
    : QDBusAbstractAdaptor(&instance), m_instance(instance)
{
}

void ApplicationAdaptor::Activate(const QVariantMap&)
{
    emit m_instance.activateRequested();
}

void ApplicationAdaptor::Open(const QStringList&, const QVariantMap&)
{
    emit m_instance.activateRequested();
}

void ApplicationAdaptor::ActivateAction(const QString& name, const QVariantList&, const QVariantMap&)
{
    if (name == QStringLiteral("toggle") || name == QStringLiteral("quit"))
        emit m_instance.actionRequested(name);
}

} // namespace velmora
