#pragma once

#include "HostEvents.h"
#include "SignInAddressAllowList.h"
#include "src/host_command/HostCommands.h"
#include "src/tray/TrayCommands.h"

#include <QUrl>

#include <functional>

namespace velmora {

class AuthCodeListener;
class KeychainCommands;

// The host commands as the UI layer reaches them: the tray commands at once on the main thread, the
// keychain and the sign-in listener through their own classes, and opening the sign-in page only for
// addresses on the allow-list.
class HostBridge final : public HostCommands {
public:
    // Opens an address in the default browser; false when that failed.
    using UrlOpener = std::function<bool(const QUrl&)>;

    HostBridge(const TrayState& tray, HostEvents& events, KeychainCommands& keychain,
               AuthCodeListener& authCodes, SignInAddressAllowList allowList, UrlOpener openUrl);

    QCoro::Task<void> set_tray_title(std::optional<QString> title, std::optional<QString> running) override;
    QCoro::Task<void> set_tray_signed_in(bool signedIn) override;
    QCoro::Task<std::optional<QString>> keychain_get(QString key) override;
    QCoro::Task<void> keychain_set(QString key, QString value) override;
    QCoro::Task<void> keychain_delete(QString key) override;
    QCoro::Task<QString> await_auth_code() override;
    QCoro::Task<void> cancel_auth_code() override;
    QCoro::Task<void> open_url(QString url) override;
    [[nodiscard]] Subscription listen(QString event,
                                      std::function<void(const QJsonValue&)> callback) override;

private:
    TrayCommands m_tray;
    HostEvents& m_events;
    KeychainCommands& m_keychain;
    AuthCodeListener& m_authCodes;
    SignInAddressAllowList m_allowList;
    UrlOpener m_openUrl;
};

} // namespace velmora
