#pragma once

#include "AuthApi.h"
#include "SessionJson.h"
#include "ui/core/Subscription.h"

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
class ClockTimer;
class KeychainStorage;

struct SessionResult {
    std::optional<Json> session;
    std::optional<AuthError> error;
};

struct SignInStart {
    QString provider;
    QString url;
    QString flowId;
};

// Owns the signed-in user's session, which lives only in the keychain and is read anew by every operation.
// Restores it at start and whenever the popover shows again, refreshes it before it expires (one refresh at a
// time, its result shared), runs the PKCE sign-in and the sign-out, and reports changes as events.
//
// Service and network failures come back as AuthError values; keychain failures are thrown. Every public
// operation but signInWithOAuth first waits until the start-up restore has finished. The manager must outlive
// the operations it runs (the composition root keeps it for the life of the process).
class SessionManager : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const QString& event, const std::optional<Json>& session)>;
    using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    inline static const QString kInitialSession = QStringLiteral("INITIAL_SESSION");
    inline static const QString kSignedIn = QStringLiteral("SIGNED_IN");
    inline static const QString kTokenRefreshed = QStringLiteral("TOKEN_REFRESHED");
    inline static const QString kSignedOut = QStringLiteral("SIGNED_OUT");

    static constexpr qint64 kTickMs = 30'000;
    static constexpr qint64 kRefreshThresholdTicks = 3;
    static constexpr qint64 kExpiryMarginMs = 90'000;
    static constexpr qint64 kFailureReuseMs = 60'000;
    static constexpr qint64 kRetryBudgetMs = 30'000;
    static constexpr qint64 kFirstRetryWaitMs = 200;
    static constexpr int kPendingFlowsKept = 5;

    // Throws std::runtime_error with the refusal text when the platform's cryptography is unusable.
    // `visible`: whether the popover shows now; later changes come through setVisible.
    SessionManager(AuthApi& api, KeychainStorage& storage, Clock& clock, const QUrl& projectUrl,
                   bool visible = false, QObject* parent = nullptr);
    ~SessionManager() override;

    // "sb-" + the first label of the project URL's host + "-auth-token".
    static QString storageKeyFor(const QUrl& projectUrl);
    const QString& storageKey() const { return m_key; }

    bool isInitialised() const { return m_initialised; }
    QCoro::Task<void> waitForInitialisation();

    QCoro::Task<SessionResult> getSession();
    // The access token of getSession's session, for the REST client. May refresh.
    TokenSource tokenSource();
    // The listener gets "INITIAL_SESSION" on its own once initialisation has finished, then every event.
    [[nodiscard]] Subscription onAuthStateChange(Listener listener);
    // Automatic refresh runs only while the popover is visible.
    void setVisible(bool visible);

    QCoro::Task<SignInStart> signInWithOAuth(QString provider, QString redirectTo);
    QCoro::Task<TokenResult> exchangeCodeForSession(QString authCode);
    QCoro::Task<UserResult> getUser();
    // Nullopt when signed out cleanly.
    QCoro::Task<std::optional<AuthError>> signOut();

private:
    struct FailedRefresh {
        QString refreshToken;
        SessionResult result;
        qint64 untilMs = 0;
    };

    QString codeVerifierKey() const { return m_key + QStringLiteral("-code-verifier"); }
    QString flowsKey() const { return m_key + QStringLiteral("-flows-code-verifier"); }
    QString userKey() const { return m_key + QStringLiteral("-user"); }
    QString flowKey(const QString& flowId) const
    {
        return m_key + QStringLiteral("-flow-") + flowId + QStringLiteral("-code-verifier");
    }

    QCoro::Task<void> initialise();
    QCoro::Task<void> restoreSession();
    QCoro::Task<void> restoreSessionLogged();
    QCoro::Task<SessionResult> loadSession();
    QCoro::Task<SessionResult> refresh(QString refreshToken);
    QCoro::Task<SessionResult> driveRefresh(QString refreshToken);
    QCoro::Task<void> saveSession(Json session);
    QCoro::Task<void> removeSession();
    QCoro::Task<std::optional<Json>> readJson(QString key);
    QCoro::Task<QStringList> readFlowList();
    QCoro::Task<std::optional<QString>> currentAccessToken();

    void startAutoRefresh();
    void stopAutoRefresh();
    QCoro::Task<void> firstTick(quint64 generation);
    QCoro::Task<void> autoRefreshTick();
    QCoro::Task<void> becameVisible();
    QCoro::Task<void> deliverInitialSession(int listenerId);

    void emitEvent(const QString& event, const std::optional<Json>& session);
    void deliver(const QString& event, const std::optional<Json>& session);

    AuthApi& m_api;
    KeychainStorage& m_storage;
    Clock& m_clock;
    const QString m_key;

    bool m_initialised = false;
    // Expires with the manager: destroying it finishes m_initFuture, which wakes whoever waits for it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QPromise<void> m_initPromise;
    QFuture<void> m_initFuture;
    std::vector<std::pair<QString, std::optional<Json>>> m_queuedEvents;

    std::shared_ptr<std::map<int, Listener>> m_listeners = std::make_shared<std::map<int, Listener>>();
    int m_nextListenerId = 0;

    std::optional<QFuture<SessionResult>> m_refreshInFlight;
    std::optional<FailedRefresh> m_lastFailure;
    quint64 m_removals = 0;

    bool m_visible = false;
    bool m_watchingVisibility = false;
    std::unique_ptr<ClockTimer> m_ticker;
    quint64 m_tickerGeneration = 0;
};

} // namespace velmora
