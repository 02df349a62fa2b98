#include "AuthStateStore.h"

#include "SessionManager.h"
#include "src/host_command/HostCommands.h"
#include "ui/core/Queries.h"

namespace velmora {

namespace {

// A failure "message": the error object's own, or the text of a rejected host command.
QString messageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HostCommandError& error) {
        return error.text();
    } catch (const QueryError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return AuthStateStore::kCouldNotStart;
    }
}

} // namespace

AuthStateStore::AuthStateStore(SessionManager& sessions, Queries& queries, HostCommands& host)
    : m_sessions(sessions), m_queries(queries), m_host(host)
{
    // A session the manager ended itself (refused refresh, unknown user, bad stored data) signs out here too.
    m_sessionEvents = m_sessions.onAuthStateChange([this](AuthEvent event, const std::optional<Json>&) {
        if (event != AuthEvent::SignedOut)
            return;
        m_accessUnchecked = false;
        setState([](AuthState& s) {
            s.isAuthenticated = false;
            s.user.reset();
        });
    });
}

void AuthStateStore::fail(const QString& message)
{
    setState([&](AuthState& s) {
        s.error = message;
        s.isAuthenticated = false;
        s.user.reset();
        s.isLoading = false;
    });
}

QCoro::Task<AuthStateStore::Lookup> AuthStateStore::lookUpSignedInUser()
{
    const CurrentUserLookup lookup = co_await m_queries.currentUser();
    m_accessUnchecked = lookup.couldNotCheck;
    if (lookup.user)
        co_return Lookup{lookup.user, false};
    // A failed lookup says nothing about access: keep the session for the next check.
    if (lookup.couldNotCheck)
        co_return Lookup{std::nullopt, true};
    co_await m_sessions.signOut();
    co_return Lookup{};
}

QCoro::Task<QString> AuthStateStore::codeFromBrowser(const QString& authorizeUrl)
{
    // The listener must be bound before the browser can be sent to it; the task starts running here.
    QCoro::Task<QString> authCode = m_host.await_auth_code();
    std::exception_ptr notOpened;
    try {
        co_await m_host.open_url(authorizeUrl);
    } catch (...) {
        notOpened = std::current_exception();
    }
    if (notOpened) {
        // No browser will come back: free the port so that the next attempt is not refused.
        try {
            co_await m_host.cancel_auth_code();
        } catch (const HostCommandError&) {
        }
        std::rethrow_exception(notOpened);
    }
    co_return co_await std::move(authCode);
}

QCoro::Task<void> AuthStateStore::login()
{
    const quint64 attempt = ++m_attempts;
    setState([](AuthState& s) {
        s.isLoading = true;
        s.error.reset();
    });
    std::exception_ptr failure;
    try {
        const SignInStart start = co_await m_sessions.signInWithOAuth(QStringLiteral("google"), kRedirectUrl);
        if (start.url.isEmpty()) {
            fail(kCouldNotStart);
            co_return;
        }
        m_waitingAttempt = attempt;
        const QString code = co_await codeFromBrowser(start.url);
        m_waitingAttempt = 0;

        const TokenResult exchanged = co_await m_sessions.exchangeCodeForSession(code);
        if (exchanged.error) {
            fail(exchanged.error->message);
            co_return;
        }
        const Lookup lookup = co_await lookUpSignedInUser();
        if (!lookup.user) {
            fail(lookup.couldNotCheck ? kCouldNotCheck : kNoAccess);
            co_return;
        }
        setState([&](AuthState& s) {
            s.isAuthenticated = true;
            s.user = lookup.user;
            s.isLoading = false;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_waitingAttempt == attempt)
        m_waitingAttempt = 0;
    if (failure && m_cancelledAttempt == attempt) {
        setState([](AuthState& s) {
            s.isAuthenticated = false;
            s.user.reset();
            s.isLoading = false;
        });
    } else if (failure) {
        fail(messageOf(failure));
    }
}

QCoro::Task<void> AuthStateStore::cancelLogin()
{
    if (m_waitingAttempt == 0)
        co_return;
    m_cancelledAttempt = m_waitingAttempt;
    try {
        co_await m_host.cancel_auth_code();
    } catch (const HostCommandError&) {
        // The attempt then ends as the listener ends: with the browser's answer or the deadline.
    }
}

QCoro::Task<void> AuthStateStore::logout()
{
    co_await m_sessions.signOut();
    m_accessUnchecked = false;
    setState([](AuthState& s) {
        s.isAuthenticated = false;
        s.user.reset();
        s.error.reset();
    });
}

QCoro::Task<void> AuthStateStore::checkAuth()
{
    setState([](AuthState& s) { s.isLoading = true; });
    co_await runCheck();
}

QCoro::Task<void> AuthStateStore::recheck()
{
    if (!m_accessUnchecked || m_checking || state().isLoading || state().isAuthenticated)
        co_return;
    co_await runCheck();
}

QCoro::Task<void> AuthStateStore::runCheck()
{
    m_checking = true;
    bool failed = false;
    try {
        const SessionResult session = co_await m_sessions.getSession();
        if (!session.session) {
            // A renewal that failed on the network or a rate limit keeps the session: access is unknown.
            const bool kept =
                session.error && (session.error->isTransport() || session.error->isRateLimited());
            m_accessUnchecked = kept;
            setState([&](AuthState& s) {
                s.isAuthenticated = false;
                s.user.reset();
                s.isLoading = false;
                if (kept)
                    s.error = kCouldNotCheck;
            });
            m_checking = false;
            co_return;
        }
        const Lookup lookup = co_await lookUpSignedInUser();
        setState([&](AuthState& s) {
            s.isAuthenticated = lookup.user.has_value();
            s.user = lookup.user;
            s.isLoading = false;
            if (lookup.user)
                s.error.reset();
            else
                s.error = lookup.couldNotCheck ? kCouldNotCheck : kLostAccess;
        });
    } catch (...) {
        failed = true;
    }
    if (failed) {
        m_accessUnchecked = true; // a keychain that failed now (locked, say) may answer later
        setState([](AuthState& s) {
            s.isAuthenticated = false;
            s.user.reset();
            s.isLoading = false;
        });
    }
    m_checking = false;
}

} // namespace velmora
