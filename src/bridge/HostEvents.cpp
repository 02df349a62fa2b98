/*
 * Keeps a list of callbacks for each event name in a map shared with the closures of the
 * Subscriptions that listen returns. emitEvent calls a snapshot of one event's list. A
 * subscription erases its own entry only while the map still exists.
 */
#include "HostEvents.h"

#include "src/diagnostics/Diagnostics.h"

#include <exception>
#include <vector>

namespace velmora {

HostEvents::HostEvents() : m_listeners(std::make_shared<std::map<QString, Listeners>>()) {}

HostEvents::~HostEvents() = default;

Subscription HostEvents::listen(const QString& event, std::function<void(const QJsonValue&)> callback)
{
    Listeners& listeners = (*m_listeners)[event];
    // std::list iterators stay valid while other entries are inserted or erased, so the stored
    // position still names this callback when the subscription later removes it.
    const auto position = listeners.insert(listeners.end(), std::move(callback));
    return Subscription([weak = std::weak_ptr(m_listeners), event, position] {
        if (const auto all = weak.lock())
            (*all)[event].erase(position);
    });
}

void HostEvents::emitEvent(const QString& event, const QJsonValue& payload)
{
    const auto found = m_listeners->find(event);
    if (found == m_listeners->end())
        return;
    // A copy, as a listener may subscribe or unsubscribe while it runs.
    const std::vector<std::function<void(const QJsonValue&)>> listeners(found->second.begin(),
                                                                        found->second.end());
    for (const auto& listener : listeners) {
        try {
            listener(payload);
        } catch (const std::exception& error) {
            writeDiagnostic(
                QStringLiteral("a listener of %1 failed: %2").arg(event, QString::fromUtf8(error.what())));
        }
    }
}

} // namespace velmora
