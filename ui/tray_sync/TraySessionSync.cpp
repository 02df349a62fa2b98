#include "TraySessionSync.h"

namespace velmora {

namespace {
const QString kTraySignOut = QStringLiteral("tray://sign-out");
}

TraySessionSync::TraySessionSync(Store<AuthState>& auth, Logout logout, HostCommands& host)
    : m_logout(std::move(logout)), m_host(host)
{
    m_signOutEvents = m_host.listen(kTraySignOut, [this](const QJsonValue&) { signOutFromTray(); });
    m_authSubscription = auth.subscribe([this](const AuthState& next, const AuthState& previous) {
        if (next.isAuthenticated != previous.isAuthenticated)
            report(next.isAuthenticated);
    });
    report(auth.state().isAuthenticated);
}

void TraySessionSync::report(bool signedIn)
{
    reportToHost(signedIn);
}

QCoro::Task<void> TraySessionSync::reportToHost(bool signedIn)
{
    // The tray commands run at once on the host, so the title follows the signed-in state in order.
    HostCommands& host = m_host;
    // Requests are made before they are awaited: GCC 12 mishandles temporaries inside co_await.
    try {
        auto request = host.set_tray_signed_in(signedIn);
        co_await request;
    } catch (const HostCommandError&) {
        // A refused tray command leaves the tray as it was; the UI goes on regardless.
    }
    if (signedIn)
        co_return;
    try {
        auto request = host.set_tray_title(std::nullopt, std::nullopt);
        co_await request;
    } catch (const HostCommandError&) {
    }
}

QCoro::Task<void> TraySessionSync::signOutFromTray()
{
    try {
        auto request = m_logout();
        co_await request;
    } catch (const std::exception&) {
        // The keychain refused: the user stays signed in and the next attempt may succeed.
    }
}

} // namespace velmora
