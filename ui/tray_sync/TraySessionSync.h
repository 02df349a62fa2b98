#pragma once

#include "src/host_command/HostCommands.h"
#include "ui/foundation/Subscription.h"
#include "ui/session/AuthStateStore.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace velmora {

// Keeps the tray in step with who is signed in, for the whole life of the UI: the host learns the signed-in
// state at start and on every change (the title is blanked whenever nobody is signed in), and the tray
// menu's "Sign out" signs the user out exactly as the account menu does.
class TraySessionSync {
public:
    using Logout = std::function<QCoro::Task<void>()>;

    TraySessionSync(Store<AuthState>& auth, Logout logout, HostCommands& host);
    TraySessionSync(const TraySessionSync&) = delete;
    TraySessionSync& operator=(const TraySessionSync&) = delete;

private:
    void report(bool signedIn);
    QCoro::Task<void> reportToHost(bool signedIn);
    QCoro::Task<void> signOutFromTray();

    Logout m_logout;
    HostCommands& m_host;
    Subscription m_authSubscription;
    Subscription m_signOutEvents;
};

} // namespace velmora
