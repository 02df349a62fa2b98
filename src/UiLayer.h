#pragma once

#include "src/NetworkReturnWatch.h"
#include "src/host_command/HostCommands.h"
#include "ui/away/AwayFeature.h"
#include "ui/backend/DataAccess.h"
#include "ui/backend/RestClient.h"
#include "ui/foundation/Clock.h"
#include "ui/session/AuthApi.h"
#include "ui/session/AuthStateFacade.h"
#include "ui/session/AuthStateStore.h"
#include "ui/session/KeychainStorage.h"
#include "ui/session/SessionManager.h"
#include "ui/session/SessionUserSource.h"
#include "ui/tray_sync/TraySessionSync.h"
#include "ui/tray_sync/TrayTitleSync.h"
#include "ui/views/ViewLayer.h"

#include <QNetworkAccessManager>
#include <QVariantMap>

#include <memory>

namespace velmora {

struct BackendSettings {
    QString projectUrl;
    QString publishableKey;
};

// Everything the popover's UI runs on, created in start-up order: first the backend client, which refuses bad
// settings before anything has started; then the sign-in layer (it refuses to start without usable
// cryptography), the auth state store, the time-entries, projects and settings stores, the tray synchronisers
// and the objects the views bind to. Lives as long as the program.
class UiLayer {
public:
    UiLayer(HostCommands& host, Clock& clock, const BackendSettings& backend, bool popoverVisible);
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;
    ~UiLayer();

    // The popover's visibility drives the session's automatic refresh and whether the clock ticks every
    // second; opening it also checks again a sign-in whose access could not be checked.
    void setPopoverVisible(bool visible);
    // The root view's initial properties.
    QVariantMap rootProperties();

private:
    std::optional<QString> signedInUserId() const;
    QCoro::Task<std::optional<QString>> accessToken();
    void onAuthChanged(const AuthState& next, const AuthState& previous);

    HostCommands& m_host;
    QNetworkAccessManager m_network;
    RestClient m_rest;
    AuthApi m_authApi;
    KeychainStorage m_keychain;
    SessionManager m_sessions;
    SessionUserSource m_authUsers;
    DataAccess m_queries;
    AuthStateStore m_auth;
    TraySessionSync m_traySession;
    AuthStateFacade m_authFacade;
    // The time-entries, projects and settings stores and what the views bind to.
    ViewLayer m_view;
    // Follows the running timer only while someone is signed in, as the main screen does.
    std::unique_ptr<TrayTitleSync> m_trayTitle;
    Subscription m_authSubscription;
    NetworkReturnWatch m_networkReturn;
    AwayFeature m_away;
};

} // namespace velmora
