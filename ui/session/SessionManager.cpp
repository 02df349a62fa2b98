/*
 * Coordinates the stored session. The constructor refuses to run without working cryptography and
 * starts initialise. initialise restores the session, starts the ticker when visible, finishes the
 * init promise and flushes queued events. Public calls wait on that promise first. loadSession is
 * the shared read path: it drops an unusable record, returns a fresh one as is, and otherwise
 * refreshes, falling back to the old token while it lasts.
 */
#include "SessionManager.h"

#include "KeychainStorage.h"
#include "Pkce.h"
#include "Session.h"
#include "src/host_command/HostCommandError.h"
#include "ui/backend/RestClient.h"
#include "ui/foundation/Clock.h"

#include "SessionLog.h"

#include <QCoro/QCoroFuture>

#include <cmath>
#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcSession, "velmora.session")

namespace velmora {

namespace {

// Tokens must never reach a log, so only fixed texts, kinds and statuses are written, plus the service's
// or the keychain's own message.
void logFailure(const char* what, const AuthError& error)
{
    qCWarning(lcSession).nospace() << what << ": " << error.message << " (status " << error.status.value_or(0)
                                   << ")";
}

void logException(const char* what, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HostCommandError& error) {
        qCWarning(lcSession).nospace() << what << ": " << error.text();
    } catch (...) {
        // Other exception texts may quote JSON they failed on, and that JSON can hold tokens.
        qCWarning(lcSession) << what;
    }
}

// Something was stored under K, even if it is no session ("null" counts as nothing).
bool somethingStored(const std::optional<Json>& record)
{
    // An empty optional and JSON null both mean nothing was stored, so neither triggers a removal.
    return record && !record->is_null();
}

} // namespace

SessionManager::SessionManager(AuthApi& api, KeychainStorage& storage, Clock& clock, const QUrl& projectUrl,
                               bool visible, QObject* parent)
    : QObject(parent), m_api(api), m_clock(clock), m_vault(storage, projectUrl),
      m_refresher(api, m_vault, clock,
                  {.removeSession = [this] { return removeSession(); },
                   .refreshed =
                       [this](const Json& session) {
                           emitEvent(AuthEvent::TokenRefreshed, session);
                       }}),
      m_signIn(api, m_vault),
      m_ticker(
          clock, kTickMs, [this] { return waitForInitialisation(); }, [this] { return autoRefreshTick(); }),
      m_visible(visible)
{
    // Thrown before initialise starts, so no manager exists that could run a flow without a
    // working challenge.
    if (const auto refusal = cryptographyRefusal())
        throw std::runtime_error(refusal->toStdString());
    // The promise is started before initialise runs, because initialise is what finishes it.
    m_initFuture = m_initPromise.future();
    m_initPromise.start();
    auto started = initialise();
}

SessionManager::~SessionManager() = default;

QCoro::Task<void> SessionManager::waitForInitialisation()
{
    if (m_initialised)
        co_return;
    // The watch taken before suspending shows whether the manager was destroyed while this caller
    // waited; that case becomes an exception rather than a resume into freed members.
    const Lifetime::Watch alive = m_lifetime.watch();
    co_await m_initFuture;
    if (alive.expired())
        throw std::runtime_error("the session manager was destroyed");
}

// ---- Initialisation and restore ----

QCoro::Task<void> SessionManager::initialise()
{
    co_await restoreSessionLogged();
    m_watchingVisibility = true;
    if (m_visible)
        m_ticker.start();
    m_initialised = true;
    // Set before the queue is flushed, so an event raised during the flush is delivered directly
    // rather than left in a queue that is never emptied again.
    m_initPromise.finish();
    auto queued = std::exchange(m_queuedEvents, {});
    for (const auto& [event, session] : queued) {
        try {
            // Each queued event is delivered on its own, so one failing listener does not stop the
            // rest of the queue.
            deliver(event, session);
        } catch (...) {
            logException("Delivering a start-up auth event failed", std::current_exception());
        }
    }
}

QCoro::Task<void> SessionManager::restoreSessionLogged()
{
    try {
        co_await restoreSession();
    } catch (...) {
        logException("Restoring the session failed", std::current_exception());
    }
}

QCoro::Task<void> SessionManager::restoreSession()
{
    // The ticket is taken before the read, so a sign-out during the restore makes the later saves
    // fail instead of bringing the session back.
    const SessionVault::WriteTicket ticket = m_vault.ticket();
    const std::optional<Json> record = co_await m_vault.readRecord();
    std::optional<Session> session = Session::fromRecord(record);
    if (!session) {
        if (somethingStored(record))
            co_await removeSession();
        co_return;
    }

    bool userMissing = false;
    if (!session->hasUser()) {
        // A user kept under its own key is folded into the record and that key removed, so later
        // loads find the user in the session itself.
        if (const std::optional<Json> user = co_await m_vault.readStoredUser()) {
            session = session->withUser(*user);
            co_await m_vault.removeStoredUser();
            const bool saved = co_await m_vault.save(*session, ticket);
            if (!saved)
                co_return; // signed out meanwhile
        } else {
            userMissing = true;
        }
    }

    // A session within the expiry margin is refreshed and nothing more happens here: a successful
    // refresh emits TokenRefreshed through the hook, and a failed one is only logged.
    if (session->expiresWithin(kExpiryMarginMs, m_clock.nowMs())) {
        if (!session->refreshToken().isEmpty()) {
            const SessionResult refreshed = co_await m_refresher.refresh(session->refreshToken());
            if (refreshed.error)
                logFailure("Refreshing the stored session failed", *refreshed.error);
        }
        co_return;
    }

    // With no stored user, the service is asked for one with the access token, and SignedIn goes
    // out only when the completed record was saved.
    if (userMissing) {
        const UserResult user = co_await m_api.getUser(session->accessToken());
        if (user.error) {
            logFailure("Looking up the user of the stored session failed", *user.error);
            co_return;
        }
        const Session completed = session->withUser(*user.user);
        const bool saved = co_await m_vault.save(completed, ticket);
        if (saved)
            emitEvent(AuthEvent::SignedIn, completed.record());
        co_return;
    }

    // An unchanged session still announces SignedIn; this restore also runs again each time the
    // app becomes visible.
    emitEvent(AuthEvent::SignedIn, session->record());
}

// ---- Loading and removing ----

QCoro::Task<SessionResult> SessionManager::getSession()
{
    co_await waitForInitialisation();
    co_return co_await loadSession();
}

SessionManager::TokenSource SessionManager::tokenSource()
{
    return [this] {
        return currentAccessToken();
    };
}

QCoro::Task<std::optional<QString>> SessionManager::currentAccessToken()
{
    const SessionResult result = co_await getSession();
    // A stored session gives its access token (nullopt if that member is not text), a failed
    // renewal throws, and having no session gives nullopt.
    if (result.session)
        co_return stringMember(*result.session, "access_token");
    if (result.error)
        throw AccessTokenUnavailable(
            QStringLiteral("Could not renew your sign-in: %1").arg(result.error->message).toStdString());
    co_return std::nullopt;
}

QCoro::Task<SessionResult> SessionManager::loadSession()
{
    const std::optional<Json> record = co_await m_vault.readRecord();
    const std::optional<Session> session = Session::fromRecord(record);
    if (!session) {
        if (somethingStored(record))
            co_await removeSession();
        co_return SessionResult{};
    }
    if (!session->expiresWithin(kExpiryMarginMs, m_clock.nowMs()))
        co_return SessionResult{.session = session->record()};

    const SessionResult refreshed = co_await m_refresher.refresh(session->refreshToken());
    if (!refreshed.error)
        co_return refreshed;
    // A failed refresh still leaves a usable token until it expires, unless someone replaced the session.
    if (session->isAccessTokenValidAt(m_clock.nowMs())) {
        const std::optional<Session> current = Session::fromRecord(co_await m_vault.readRecord());
        if (current && current->refreshToken() == session->refreshToken())
            co_return SessionResult{.session = session->record()};
    }
    co_return SessionResult{.error = refreshed.error};
}

QCoro::Task<void> SessionManager::removeSession()
{
    m_refresher.forgetFailure();
    co_await m_vault.removeAll();
    emitEvent(AuthEvent::SignedOut, std::nullopt);
}

// ---- Sign-in and sign-out ----

QCoro::Task<SignInStart> SessionManager::signInWithOAuth(QString provider, QString redirectTo)
{
    co_return co_await m_signIn.start(std::move(provider), std::move(redirectTo));
}

QCoro::Task<TokenResult> SessionManager::exchangeCodeForSession(QString authCode)
{
    co_await waitForInitialisation();
    // The ticket is taken before the exchange, so a sign-out while the code is being exchanged
    // makes the save fail, reported as signInDiscarded.
    const SessionVault::WriteTicket ticket = m_vault.ticket();
    TokenResult answer = co_await m_signIn.exchange(std::move(authCode));
    if (answer.error)
        co_return answer;
    const std::optional<Session> session = Session::fromRecord(answer.session);
    if (!session)
        co_return TokenResult{.error = AuthError::invalidTokenAnswer()};
    const bool saved = co_await m_vault.save(*session, ticket);
    if (!saved)
        co_return TokenResult{.error = AuthError::signInDiscarded()};
    emitEvent(AuthEvent::SignedIn, session->record());
    co_return answer;
}

QCoro::Task<UserResult> SessionManager::getUser()
{
    co_await waitForInitialisation();
    const SessionResult loaded = co_await loadSession();
    if (loaded.error) {
        if (loaded.error->isSessionMissing())
            co_await removeSession();
        co_return UserResult{.error = loaded.error};
    }
    const auto accessToken = loaded.session ? stringMember(*loaded.session, "access_token") : std::nullopt;
    if (!accessToken || accessToken->isEmpty())
        co_return UserResult{.error = AuthError::sessionMissing()};

    UserResult user = co_await m_api.getUser(*accessToken);
    if (user.error && user.error->isSessionMissing())
        co_await removeSession();
    co_return user;
}

QCoro::Task<std::optional<AuthError>> SessionManager::signOut()
{
    co_await waitForInitialisation();
    const SessionResult loaded = co_await loadSession();
    // A load failure other than a missing session aborts the sign-out and keeps everything stored,
    // so the caller sees the error.
    if (loaded.error && !loaded.error->isSessionMissing())
        co_return loaded.error;

    const auto accessToken = loaded.session ? stringMember(*loaded.session, "access_token") : std::nullopt;
    if (accessToken && !accessToken->isEmpty()) {
        const std::optional<AuthError> failed = co_await m_api.logout(*accessToken);
        // The service no longer knowing the session is what signing out wants anyway.
        const bool alreadyGone =
            failed && (failed->isSessionMissing() ||
                       (failed->kind == AuthError::Kind::Service &&
                        (failed->status == 401 || failed->status == 403 || failed->status == 404)));
        // Any other failure of the service call still removes the local session, then returns the
        // error to the caller.
        if (failed && !alreadyGone) {
            co_await removeSession();
            co_return failed;
        }
    }
    // Reached when there is no session or no access token, or when the service accepted the
    // sign-out or had already forgotten the session.
    co_await removeSession();
    co_return std::nullopt;
}

// ---- Automatic refresh ----

void SessionManager::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (!m_watchingVisibility)
        return; // initialisation looks at m_visible itself
    if (visible) {
        // The returned task runs on its own; hiding the app while it waits stops the ticker and
        // skips the restore.
        auto started = becameVisible();
    } else {
        m_ticker.stop();
    }
}

QCoro::Task<void> SessionManager::becameVisible()
{
    // Started before waiting, since the ticker itself defers its first run until initialisation is
    // done.
    m_ticker.start();
    co_await waitForInitialisation();
    if (m_visible)
        co_await restoreSessionLogged();
}

QCoro::Task<void> SessionManager::autoRefreshTick()
{
    if (m_refresher.inFlight())
        co_return;
    const qint64 now = m_clock.nowMs();
    try {
        // loadSession already refreshes inside the expiry margin; the check below also covers
        // sessions further out that are within the threshold of ticks.
        const std::optional<Session> session = Session::fromRecord((co_await loadSession()).session);
        if (!session || session->refreshToken().isEmpty())
            co_return;
        const auto expiresAt = session->expiresAtMs();
        if (!expiresAt || *expiresAt == 0)
            co_return;
        // Counts the whole ticks left before expiry, rounded down: with 3.5 ticks' worth of time
        // left, floor gives 3. An expired session gives a negative count, and a count at or below
        // kRefreshThresholdTicks refreshes.
        const auto ticksLeft =
            static_cast<qint64>(std::floor((*expiresAt - static_cast<double>(now)) / kTickMs));
        if (ticksLeft <= kRefreshThresholdTicks)
            co_await m_refresher.refresh(session->refreshToken());
    } catch (...) {
        logException("Auto refresh tick failed with error. This is likely a transient error.",
                     std::current_exception());
    }
}

// ---- Events ----

Subscription SessionManager::onAuthStateChange(Listener listener)
{
    const int id = m_nextListenerId++;
    m_listeners->emplace(id, std::move(listener));
    auto initial = deliverInitialSession(id);
    // A weak pointer makes the Subscription's cleanup do nothing once the manager and its listener
    // map are gone.
    std::weak_ptr<std::map<int, Listener>> weak = m_listeners;
    return Subscription([weak, id] {
        if (const auto listeners = weak.lock())
            listeners->erase(id);
    });
}

QCoro::Task<void> SessionManager::deliverInitialSession(int listenerId)
{
    co_await waitForInitialisation();
    std::optional<Json> session;
    try {
        const SessionResult loaded = co_await loadSession();
        if (loaded.error)
            logFailure("Loading the session for a new listener failed", *loaded.error);
        session = loaded.session;
    } catch (...) {
        logException("Loading the session for a new listener failed", std::current_exception());
    }
    // Looked up only after loading, since the subscriber may have unsubscribed while the keychain
    // was being read.
    const auto it = m_listeners->find(listenerId);
    if (it == m_listeners->end())
        co_return;
    // A copy is called, so a listener that unsubscribes itself does not destroy the function it is
    // running in.
    const Listener listener = it->second;
    try {
        listener(AuthEvent::InitialSession, session);
    } catch (...) {
        logException("An auth event listener failed", std::current_exception());
    }
}

void SessionManager::emitEvent(AuthEvent event, const std::optional<Json>& session)
{
    // Events raised during initialisation wait in the queue and are delivered in order once
    // initialise has finished.
    if (!m_initialised) {
        m_queuedEvents.emplace_back(event, session);
        return;
    }
    deliver(event, session);
}

void SessionManager::deliver(AuthEvent event, const std::optional<Json>& session)
{
    // Copy first: a listener may subscribe or unsubscribe while being told.
    std::vector<Listener> listeners;
    for (const auto& [id, listener] : *m_listeners)
        listeners.push_back(listener);
    // Every listener is called even after one throws; the first exception is rethrown at the end
    // to whoever raised the event.
    std::exception_ptr firstFailure;
    for (const Listener& listener : listeners) {
        try {
            listener(event, session);
        } catch (...) {
            logException("An auth event listener failed", std::current_exception());
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace velmora
