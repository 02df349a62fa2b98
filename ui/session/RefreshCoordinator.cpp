/*
 * Renews the session in layers. refresh joins a request already in flight or repeats a recent
 * failure. Otherwise drive retries the service call, checks that the stored refresh token is
 * unchanged, and saves under a write ticket taken before any read. failed records the outcome for
 * reuse.
 */
#include "RefreshCoordinator.h"

#include "AuthApi.h"
#include "Session.h"
#include "SessionVault.h"
#include "ui/foundation/Clock.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <exception>

namespace velmora {

namespace {

// Worth asking again shortly: nothing was decided about the session.
bool isTemporary(const AuthError& error)
{
    return error.isTransport() || error.isRateLimited();
}

} // namespace

RefreshCoordinator::RefreshCoordinator(AuthApi& api, SessionVault& vault, Clock& clock, Hooks hooks)
    : m_api(api), m_vault(vault), m_clock(clock), m_hooks(std::move(hooks))
{
}

QCoro::Task<SessionResult> RefreshCoordinator::refresh(QString refreshToken)
{
    if (refreshToken.isEmpty())
        co_return SessionResult{.error = AuthError::sessionMissing()};
    // A caller arriving during a refresh awaits a copy of its future and gets the same result or
    // exception, even if it passed another token.
    if (m_inFlight) {
        const QFuture<SessionResult> shared = *m_inFlight;
        co_return co_await shared;
    }
    // Asking again within 60 seconds with a token that failed returns the stored answer without
    // calling the service; a successful drive clears it.
    if (m_lastFailure && m_lastFailure->refreshToken == refreshToken &&
        m_clock.nowMs() < m_lastFailure->untilMs)
        co_return SessionResult(m_lastFailure->result); // a copy: QCoro moves from a returned lvalue

    QPromise<SessionResult> promise;
    m_inFlight = promise.future();
    promise.start();
    std::exception_ptr failure;
    SessionResult result;
    try {
        result = co_await drive(refreshToken);
        promise.addResult(result);
    } catch (...) {
        failure = std::current_exception();
        promise.setException(failure);
    }
    // Cleared before the promise finishes, so a caller who asks again once resumed starts a new
    // refresh rather than joining this finished one.
    m_inFlight.reset();
    promise.finish();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<SessionResult> RefreshCoordinator::drive(QString refreshToken)
{
    // Taken before the first read: a removal at any later moment voids this refresh's write.
    const SessionVault::WriteTicket ticket = m_vault.ticket();
    const std::optional<Json> before = co_await m_vault.readRecord();

    const qint64 firstAttemptMs = m_clock.nowMs();
    TokenResult answer;
    for (int attempt = 0;; ++attempt) {
        answer = co_await m_api.refresh(refreshToken);
        if (!answer.error || !isTemporary(*answer.error))
            break;
        // Uses the service's retry hint, else a doubling wait: 200, 400 and 800 ms for attempts 0,
        // 1 and 2.
        const qint64 waitMs = answer.error->retryAfterMs.value_or(kFirstRetryWaitMs << attempt);
        // Gives up instead of sleeping when the wait would end 30 seconds or more after the first
        // attempt; the last temporary error then goes to failed.
        if (m_clock.nowMs() + waitMs >= firstAttemptMs + kRetryBudgetMs)
            break;
        co_await m_clock.sleep(waitMs);
    }
    if (!answer.error && !answer.session)
        answer.error = AuthError::sessionMissing();
    if (answer.error)
        co_return co_await failed(refreshToken, *answer.error);

    // A sign-out or another writer may have replaced the session while the request was out.
    const std::optional<Json> after = co_await m_vault.readRecord();
    const auto tokenOf = [](const std::optional<Json>& record) {
        return record ? stringMember(*record, "refresh_token") : std::nullopt;
    };
    // Only a stored object counts as a session to compare; when nothing usable was stored before,
    // the new record is not treated as a replacement.
    if (before && before->is_object() && (!after || !after->is_object() || tokenOf(after) != tokenOf(before)))
        co_return SessionResult{.error = AuthError::refreshDiscarded()};

    const std::optional<Session> renewed = Session::fromRecord(answer.session);
    if (!renewed)
        co_return SessionResult{.error = AuthError::sessionMissing()};
    const bool saved = co_await m_vault.save(*renewed, ticket);
    if (!saved)
        co_return SessionResult{.error = AuthError::refreshDiscarded()};

    m_hooks.refreshed(renewed->record());
    m_lastFailure.reset();
    co_return SessionResult{.session = renewed->record()};
}

QCoro::Task<SessionResult> RefreshCoordinator::failed(QString refreshToken, AuthError error)
{
    if (!isTemporary(error)) {
        // A refusal removes the session only when the stored record is unusable or its access
        // token is no longer valid; temporary errors skip this.
        const std::optional<Session> current = Session::fromRecord(co_await m_vault.readRecord());
        if (!current || !current->isAccessTokenValidAt(m_clock.nowMs()))
            co_await m_hooks.removeSession();
    }
    const SessionResult result{.error = error};
    m_lastFailure = FailedRefresh{refreshToken, result, m_clock.nowMs() + kFailureReuseMs};
    co_return result;
}

} // namespace velmora
