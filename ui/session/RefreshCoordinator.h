#pragma once

#include "SessionResult.h"

#include <QFuture>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class AuthApi;
class Clock;
class Session;
class SessionVault;

// Renews the session with its refresh token: one refresh at a time with its result shared by everyone who
// asks meanwhile, a refused token not asked again for a while, network failures and rate limits retried
// within a budget, and the new tokens saved only when nobody removed or replaced the session meanwhile.
// A network failure or a rate limit never removes the session; a refusal does so once the access token has
// expired. Keychain failures reach every waiter as an exception.
class RefreshCoordinator {
public:
    static constexpr qint64 kFailureReuseMs = 60'000;
    static constexpr qint64 kRetryBudgetMs = 30'000;
    static constexpr qint64 kFirstRetryWaitMs = 200;

    struct Hooks {
        std::function<QCoro::Task<void>()> removeSession; // removes and tells the listeners
        std::function<void(const Json& session)> refreshed;
    };

    RefreshCoordinator(AuthApi& api, SessionVault& vault, Clock& clock, Hooks hooks);

    bool inFlight() const { return m_inFlight.has_value(); }
    QCoro::Task<SessionResult> refresh(QString refreshToken);
    // A removed session starts with a clean slate.
    void forgetFailure() { m_lastFailure.reset(); }

private:
    struct FailedRefresh {
        QString refreshToken;
        SessionResult result;
        qint64 untilMs = 0;
    };

    QCoro::Task<SessionResult> drive(QString refreshToken);
    QCoro::Task<SessionResult> failed(QString refreshToken, AuthError error);

    AuthApi& m_api;
    SessionVault& m_vault;
    Clock& m_clock;
    Hooks m_hooks;
    std::optional<QFuture<SessionResult>> m_inFlight;
    std::optional<FailedRefresh> m_lastFailure;
};

} // namespace velmora
