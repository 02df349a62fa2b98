#pragma once

#include "HostCommandError.h"
#include "ui/foundation/Subscription.h"

#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// What the UI layer may ask of the host: one method per host command, plus opening an allowed address and
// listening to host events. Every method rejects by throwing HostCommandError. Arguments are taken by value
// because the coroutines outlive the caller's temporaries.
class HostCommands {
public:
    virtual ~HostCommands() = default;

    // Empty or absent title removes the text beside the tray icon. `running` names what the timer runs on
    // ("Brand Refresh / Concept"), for trays that show no text beside the icon; absent when unknown.
    virtual QCoro::Task<void> set_tray_title(std::optional<QString> title,
                                             std::optional<QString> running) = 0;
    virtual QCoro::Task<void> set_tray_signed_in(bool signedIn) = 0;

    // Null when no item exists for the key.
    virtual QCoro::Task<std::optional<QString>> keychain_get(QString key) = 0;
    virtual QCoro::Task<void> keychain_set(QString key, QString value) = 0;
    // Deleting a missing item succeeds.
    virtual QCoro::Task<void> keychain_delete(QString key) = 0;

    // Waits on the loopback listener for the browser's redirect; resolves with the authorisation code.
    virtual QCoro::Task<QString> await_auth_code() = 0;
    // Ends a sign-in still waiting for the browser (its await_auth_code rejects) and resolves once the
    // loopback port is free for the next attempt; resolves at once when none waits.
    virtual QCoro::Task<void> cancel_auth_code() = 0;

    // Opens an address from the sign-in allow-list in the default browser; anything else is refused.
    virtual QCoro::Task<void> open_url(QString url) = 0;

    // Host events ("tray://sign-out"); the callback runs on the main thread.
    [[nodiscard]] virtual Subscription listen(QString event,
                                              std::function<void(const QJsonValue&)> callback) = 0;
};

} // namespace velmora
