#pragma once

#include "AuthApi.h"
#include "AuthEvent.h"
#include "AutoRefreshTicker.h"
#include "PkceSignIn.h"
#include "RefreshCoordinator.h"
#include "SessionJson.h"
#include "SessionResult.h"
#include "SessionVault.h"
#include "ui/foundation/Lifetime.h"
#include "ui/foundation/Subscription.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class Clock;
class KeychainStorage;

// Owns the signed-in user's session, which lives only in the keychain and is read anew by every operation.
// Restores it at start and whenever the popover shows again, keeps it renewed while the popover shows, runs
// the PKCE sign-in and the sign-out, and reports changes as events. Its parts: the vault (keychain items and
// the one guarded write of the session), the refresh coordinator, the auto-refresh ticker and the PKCE
// sign-in.
//
// Service and network failures come back as AuthError values; keychain failures are thrown. Every public
// operation but signInWithOAuth first waits until the start-up restore has finished. The manager must outlive
// the operations it runs (the composition root keeps it for the life of the process).
class SessionManager : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(AuthEvent event, const std::optional<Json>& session)>;
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr qint64 kTickMs = 30'000;
    static constexpr qint64 kRefreshThresholdTicks = 3;
    static constexpr qint64 kExpiryMarginMs = 90'000;

    // Throws std::runtime_error with the refusal text when the platform's cryptography is unusable.
    // `visible`: whether the popover shows now; later changes come through setVisible.
    SessionManager(AuthApi& api, KeychainStorage& storage, Clock& clock, const QUrl& projectUrl,
                   bool visible = false, QObject* parent = nullptr);
    ~SessionManager() override;

    static QString storageKeyFor(const QUrl& projectUrl) { return SessionVault::keyFor(projectUrl); }
    const QString& storageKey() const { return m_vault.key(); }

    bool isInitialised() const { return m_initialised; }
    QCoro::Task<void> waitForInitialisation();

    QCoro::Task<SessionResult> getSession();
    // The access token of getSession's session, for the REST client; nullopt when nobody is signed in. When
    // someone is but no usable token can be had (a refresh that failed), throws AccessTokenUnavailable, so
    // that the request fails instead of going out without the user. May refresh.
    TokenSource tokenSource();
    // The listener gets InitialSession on its own once initialisation has finished, then every event.
    [[nodiscard]] Subscription onAuthStateChange(Listener listener);
    // Automatic refresh runs only while the popover is visible.
    void setVisible(bool visible);

    QCoro::Task<SignInStart> signInWithOAuth(QString provider, QString redirectTo);
    QCoro::Task<TokenResult> exchangeCodeForSession(QString authCode);
    QCoro::Task<UserResult> getUser();
    // Nullopt when signed out cleanly.
    QCoro::Task<std::optional<AuthError>> signOut();

private:
    QCoro::Task<void> initialise();
    QCoro::Task<void> restoreSession();
    QCoro::Task<void> restoreSessionLogged();
    QCoro::Task<SessionResult> loadSession();
    QCoro::Task<void> removeSession();
    QCoro::Task<std::optional<QString>> currentAccessToken();

    QCoro::Task<void> autoRefreshTick();
    QCoro::Task<void> becameVisible();
    QCoro::Task<void> deliverInitialSession(int listenerId);

    void emitEvent(AuthEvent event, const std::optional<Json>& session);
    void deliver(AuthEvent event, const std::optional<Json>& session);

    AuthApi& m_api;
    Clock& m_clock;
    SessionVault m_vault;
    RefreshCoordinator m_refresher;
    PkceSignIn m_signIn;
    AutoRefreshTicker m_ticker;

    bool m_initialised = false;
    // Expires with the manager: destroying it finishes m_initFuture, which wakes whoever waits for it.
    Lifetime m_lifetime;
    QPromise<void> m_initPromise;
    QFuture<void> m_initFuture;
    std::vector<std::pair<AuthEvent, std::optional<Json>>> m_queuedEvents;

    std::shared_ptr<std::map<int, Listener>> m_listeners = std::make_shared<std::map<int, Listener>>();
    int m_nextListenerId = 0;

    bool m_visible = false;
    bool m_watchingVisibility = false;
};

} // namespace velmora
