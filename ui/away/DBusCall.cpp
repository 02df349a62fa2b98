/*
 * Sends D-Bus calls without blocking under the shared deadline and checks replies for a usable
 * first argument.
 */
#include "DBusCall.h"

#include "AwayBusNames.h"

#include <QDBusPendingCall>

#include <QCoro/QCoroDBus>

namespace velmora {

QCoro::Task<QDBusMessage> callWithDeadline(QDBusConnection bus, QDBusMessage call)
{
    const QDBusPendingCall pending = bus.asyncCall(call, awaybus::callDeadlineMs);
    co_return co_await pending;
}

bool answered(const QDBusMessage& reply)
{
    // Error replies and empty replies alike count as unanswered.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace velmora
