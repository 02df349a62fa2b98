#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <QCoro/QCoroTask>

namespace velmora {

// Sends a method call without blocking and gives its reply, or an error message once the deadline has
// passed without one.
QCoro::Task<QDBusMessage> callWithDeadline(QDBusConnection bus, QDBusMessage call);

// Whether a reply came and carries at least one argument.
bool answered(const QDBusMessage& reply);

} // namespace velmora
