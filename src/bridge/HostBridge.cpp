/*
 * Carries out each host command through the object that owns it. Tray changes go straight to
 * TrayCommands. Keychain and auth-code calls await their classes' coroutines and pass the results
 * through. Events come from HostEvents, and open_url checks the allow-list before it hands the
 * address to the injected opener.
 */
#include "HostBridge.h"

#include "src/auth_listener/AuthCodeListener.h"
#include "src/keychain/KeychainCommands.h"

namespace velmora {

// The events, keychain and auth-code objects are held by reference, so they must outlive the
// bridge.
HostBridge::HostBridge(const TrayState& tray, HostEvents& events, KeychainCommands& keychain,
                       AuthCodeListener& authCodes, SignInAddressAllowList allowList, UrlOpener openUrl)
    : m_tray(tray), m_events(events), m_keychain(keychain), m_authCodes(authCodes),
      m_allowList(std::move(allowList)), m_openUrl(std::move(openUrl))
{
}

QCoro::Task<void> HostBridge::set_tray_title(std::optional<QString> title, std::optional<QString> running)
{
    m_tray.setTitle(title, running);
    co_return;
}

QCoro::Task<void> HostBridge::set_tray_signed_in(bool signedIn)
{
    m_tray.setSignedIn(signedIn);
    co_return;
}

QCoro::Task<std::optional<QString>> HostBridge::keychain_get(QString key)
{
    co_return co_await m_keychain.get(std::move(key));
}

QCoro::Task<void> HostBridge::keychain_set(QString key, QString value)
{
    co_await m_keychain.set(std::move(key), std::move(value));
}

QCoro::Task<void> HostBridge::keychain_delete(QString key)
{
    co_await m_keychain.remove(std::move(key));
}

QCoro::Task<QString> HostBridge::await_auth_code()
{
    co_return co_await m_authCodes.await_auth_code();
}

QCoro::Task<void> HostBridge::cancel_auth_code()
{
    co_await m_authCodes.cancel_auth_code();
}

QCoro::Task<void> HostBridge::open_url(QString url)
{
    // The address is not repeated in the rejection: sign-in addresses carry per-attempt values.
    if (!m_allowList.allows(url))
        throw HostCommandError(QStringLiteral("open_url refused an address outside the sign-in allow-list"));
    // The allow-list has already accepted this exact text. A false return from the opener becomes
    // a HostCommandError, so the UI learns that no browser started.
    if (!m_openUrl(QUrl(url, QUrl::StrictMode)))
        throw HostCommandError(
            QStringLiteral("Could not open the sign-in page: no web browser could be started"));
    co_return;
}

Subscription HostBridge::listen(QString event, std::function<void(const QJsonValue&)> callback)
{
    return m_events.listen(event, std::move(callback));
}

} // namespace velmora
