#pragma once

#include "ui/foundation/Subscription.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>

namespace velmora {

// Named events from the host to every listener in the UI, delivered on the main thread.
class HostEvents {
public:
    HostEvents();
    ~HostEvents();
    HostEvents(const HostEvents&) = delete;
    HostEvents& operator=(const HostEvents&) = delete;

    [[nodiscard]] Subscription listen(const QString& event, std::function<void(const QJsonValue&)> callback);
    // Calls every listener of the event; one that throws does not keep the others from hearing it.
    void emitEvent(const QString& event, const QJsonValue& payload);

private:
    using Listeners = std::list<std::function<void(const QJsonValue&)>>;
    // Shared with the subscriptions, which may outlive this object.
    std::shared_ptr<std::map<QString, Listeners>> m_listeners;
};

} // namespace velmora
