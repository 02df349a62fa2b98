#include "SessionManager.h"

#include "KeychainStorage.h"
#include "Pkce.h"
#include "src/host/HostCommandError.h"
#include "ui/core/Clock.h"

#include "SessionLog.h"

#include <QCoro/QCoroFuture>

#include <cmath>
#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcSession, "velmora.session")

namespace velmora {

namespace {

bool isValidSession(const std::optional<Json>& record)
{
    return record && record->is_object() && record->contains("access_token") &&
           record->contains("refresh_token") && record->contains("expires_at");
}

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

std::optional<QString> refreshTokenOf(const Json& record)
{
    return stringMember(record, "refresh_token");
}

} // namespace

SessionManager::SessionManager(AuthApi& api, KeychainStorage& storage, Clock& clock, const QUrl& projectUrl,
                               bool visible, QObject* parent)
    : QObject(parent), m_api(api), m_storage(storage), m_clock(clock), m_key(storageKeyFor(projectUrl)),
      m_visible(visible)
{
    if (const auto refusal = cryptographyRefusal())
        throw std::runtime_error(refusal->toStdString());
    m_initFuture = m_initPromise.future();
    m_initPromise.start();
    auto started = initialise();
}

SessionManager::~SessionManager() = default;

QString SessionManager::storageKeyFor(const QUrl& projectUrl)
{
    const QString reference = projectUrl.host().section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("sb-") + reference + QStringLiteral("-auth-token");
}

QCoro::Task<void> SessionManager::waitForInitialisation()
{
    if (m_initialised)
        co_return;
    const std::weak_ptr<int> alive = m_alive;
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
        startAutoRefresh();
    m_initialised = true;
    m_initPromise.finish();
    auto queued = std::exchange(m_queuedEvents, {});
    for (const auto& [event, session] : queued) {
        try {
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
    std::optional<Json> record = co_await readJson(m_key);
    bool userMissing = false;
    if (record && record->is_object() && (!record->contains("user") || (*record)["user"].is_null())) {
        const std::optional<Json> stored = co_await readJson(userKey());
        if (stored && stored->is_object() && stored->contains("user") && (*stored)["user"].is_object()) {
            (*record)["user"] = (*stored)["user"];
            co_await m_storage.removeItem(userKey());
            co_await saveSession(*record);
        } else {
            userMissing = true;
        }
    }

    if (!isValidSession(record)) {
        if (record && !record->is_null())
            co_await removeSession();
        co_return;
    }

    const auto expiresAt = numberMember(*record, "expires_at");
    const double expiresAtMs = expiresAt ? *expiresAt * 1000 : INFINITY;
    if (expiresAtMs - static_cast<double>(m_clock.nowMs()) < kExpiryMarginMs) {
        const QString refreshToken = refreshTokenOf(*record).value_or(QString());
        if (!refreshToken.isEmpty()) {
            const SessionResult refreshed = co_await refresh(refreshToken);
            if (refreshed.error)
                logFailure("Refreshing the stored session failed", *refreshed.error);
        }
        co_return;
    }

    if (userMissing) {
        const UserResult user =
            co_await m_api.getUser(stringMember(*record, "access_token").value_or(QString()));
        if (user.error) {
            logFailure("Looking up the user of the stored session failed", *user.error);
            co_return;
        }
        (*record)["user"] = *user.user;
        co_await saveSession(*record);
        emitEvent(kSignedIn, record);
        co_return;
    }

    emitEvent(kSignedIn, record);
}

// ---- Loading, refreshing, saving, removing ----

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
    if (!result.session)
        co_return std::nullopt;
    co_return stringMember(*result.session, "access_token");
}

QCoro::Task<SessionResult> SessionManager::loadSession()
{
    const std::optional<Json> record = co_await readJson(m_key);
    if (!isValidSession(record)) {
        if (record && !record->is_null())
            co_await removeSession();
        co_return SessionResult{};
    }

    const auto expiresAt = numberMember(*record, "expires_at");
    if (!expiresAt || *expiresAt * 1000 - static_cast<double>(m_clock.nowMs()) >= kExpiryMarginMs)
        co_return SessionResult{.session = record};

    const QString refreshToken = refreshTokenOf(*record).value_or(QString());
    const SessionResult refreshed = co_await refresh(refreshToken);
    if (!refreshed.error)
        co_return refreshed;
    // A failed refresh still leaves a usable token until it expires, unless someone replaced the record.
    if (*expiresAt * 1000 > static_cast<double>(m_clock.nowMs())) {
        const std::optional<Json> current = co_await readJson(m_key);
        if (current && current->is_object() && refreshTokenOf(*current) == refreshTokenOf(*record))
            co_return SessionResult{.session = record};
    }
    co_return SessionResult{.error = refreshed.error};
}

QCoro::Task<SessionResult> SessionManager::refresh(QString refreshToken)
{
    if (refreshToken.isEmpty())
        co_return SessionResult{.error = AuthError::sessionMissing()};
    if (m_refreshInFlight) {
        const QFuture<SessionResult> shared = *m_refreshInFlight;
        co_return co_await shared;
    }
    if (m_lastFailure && m_lastFailure->refreshToken == refreshToken &&
        m_clock.nowMs() < m_lastFailure->untilMs)
        co_return SessionResult(m_lastFailure->result); // a copy: QCoro moves from a returned lvalue

    QPromise<SessionResult> promise;
    m_refreshInFlight = promise.future();
    promise.start();
    std::exception_ptr failure;
    SessionResult result;
    try {
        result = co_await driveRefresh(refreshToken);
        promise.addResult(result);
    } catch (...) {
        failure = std::current_exception();
        promise.setException(failure);
    }
    m_refreshInFlight.reset();
    promise.finish();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<SessionResult> SessionManager::driveRefresh(QString refreshToken)
{
    const std::optional<Json> before = co_await readJson(m_key);

    const qint64 firstAttemptMs = m_clock.nowMs();
    TokenResult answer;
    for (int attempt = 0;; ++attempt) {
        answer = co_await m_api.refresh(refreshToken);
        if (!answer.error || !answer.error->isTransport())
            break;
        const qint64 waitMs = kFirstRetryWaitMs << attempt;
        if (m_clock.nowMs() + waitMs >= firstAttemptMs + kRetryBudgetMs)
            break;
        co_await m_clock.sleep(waitMs);
    }
    if (!answer.error && !answer.session)
        answer.error = AuthError::sessionMissing();

    if (answer.error) {
        if (!answer.error->isTransport()) {
            const std::optional<Json> current = co_await readJson(m_key);
            const auto expiresAt = current ? numberMember(*current, "expires_at") : std::nullopt;
            if (!expiresAt || *expiresAt * 1000 <= static_cast<double>(m_clock.nowMs()))
                co_await removeSession();
        }
        const SessionResult failed{.error = answer.error};
        m_lastFailure = FailedRefresh{refreshToken, failed, m_clock.nowMs() + kFailureReuseMs};
        co_return failed;
    }

    // A sign-out or another writer may have replaced the session while the request was out.
    const std::optional<Json> after = co_await readJson(m_key);
    if (before && before->is_object() &&
        (!after || !after->is_object() || refreshTokenOf(*after) != refreshTokenOf(*before)))
        co_return SessionResult{.error = AuthError::refreshDiscarded()};

    const quint64 removalsBefore = m_removals;
    co_await saveSession(*answer.session);
    if (m_removals != removalsBefore) {
        co_await m_storage.removeItem(m_key);
        co_return SessionResult{.error = AuthError::refreshDiscarded()};
    }

    emitEvent(kTokenRefreshed, answer.session);
    m_lastFailure.reset();
    co_return SessionResult{.session = answer.session};
}

QCoro::Task<void> SessionManager::saveSession(Json session)
{
    co_await m_storage.setItem(m_key, compactJson(session));
}

QCoro::Task<void> SessionManager::removeSession()
{
    ++m_removals;
    m_lastFailure.reset();
    co_await m_storage.removeItem(m_key);
    const QStringList flows = co_await readFlowList();
    for (const QString& flowId : flows)
        co_await m_storage.removeItem(flowKey(flowId));
    co_await m_storage.removeItem(flowsKey());
    co_await m_storage.removeItem(codeVerifierKey());
    co_await m_storage.removeItem(userKey());
    emitEvent(kSignedOut, std::nullopt);
}

QCoro::Task<std::optional<Json>> SessionManager::readJson(QString key)
{
    co_return parseJson(co_await m_storage.getItem(std::move(key)));
}

QCoro::Task<QStringList> SessionManager::readFlowList()
{
    const std::optional<Json> stored = co_await readJson(flowsKey());
    QStringList flows;
    if (!stored || !stored->is_array())
        co_return flows;
    for (const Json& item : *stored) {
        if (!item.is_string())
            continue;
        const QString id = QString::fromStdString(item.get<std::string>());
        if (isValidFlowId(id))
            flows.append(id);
    }
    co_return flows;
}

// ---- Sign-in and sign-out ----

QCoro::Task<SignInStart> SessionManager::signInWithOAuth(QString provider, QString redirectTo)
{
    const QString verifier = makeCodeVerifier();
    const QString flowId = makeFlowId();
    const QString storedVerifier = compactJson(jsonString(verifier));
    co_await m_storage.setItem(flowKey(flowId), storedVerifier);

    QStringList flows = co_await readFlowList();
    flows.removeAll(flowId);
    flows.append(flowId);
    while (flows.size() > kPendingFlowsKept)
        co_await m_storage.removeItem(flowKey(flows.takeFirst()));
    Json list = Json::array();
    for (const QString& id : std::as_const(flows))
        list.push_back(id.toStdString());
    co_await m_storage.setItem(flowsKey(), compactJson(list));
    co_await m_storage.setItem(codeVerifierKey(), storedVerifier);

    const QString url = m_api.authorizeUrl(provider, redirectTo, codeChallengeS256(verifier));
    co_return SignInStart{std::move(provider), url, flowId};
}

QCoro::Task<TokenResult> SessionManager::exchangeCodeForSession(QString authCode)
{
    co_await waitForInitialisation();
    const std::optional<Json> stored = co_await readJson(codeVerifierKey());
    QString verifier;
    if (stored && stored->is_string())
        verifier = QString::fromStdString(stored->get<std::string>()).section(QLatin1Char('/'), 0, 0);
    if (verifier.isEmpty()) {
        co_await m_storage.removeItem(codeVerifierKey());
        co_return TokenResult{.error = AuthError::verifierMissing()};
    }

    TokenResult answer = co_await m_api.exchangeCode(authCode, verifier);
    co_await m_storage.removeItem(codeVerifierKey());
    if (answer.error)
        co_return TokenResult{.error = answer.error};
    if (!answer.session || !answer.user)
        co_return TokenResult{.error = AuthError::invalidTokenAnswer()};

    co_await saveSession(*answer.session);
    emitEvent(kSignedIn, answer.session);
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
        if (failed && !alreadyGone) {
            co_await removeSession();
            co_return failed;
        }
    }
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
        auto started = becameVisible();
    } else {
        stopAutoRefresh();
    }
}

QCoro::Task<void> SessionManager::becameVisible()
{
    startAutoRefresh();
    co_await waitForInitialisation();
    if (m_visible)
        co_await restoreSessionLogged();
}

void SessionManager::startAutoRefresh()
{
    stopAutoRefresh();
    m_ticker = m_clock.startTimer(kTickMs, true);
    connect(m_ticker.get(), &ClockTimer::fired, this, [this] { auto tick = autoRefreshTick(); });
    auto first = firstTick(m_tickerGeneration);
}

void SessionManager::stopAutoRefresh()
{
    ++m_tickerGeneration;
    m_ticker.reset();
}

QCoro::Task<void> SessionManager::firstTick(quint64 generation)
{
    co_await waitForInitialisation();
    if (generation == m_tickerGeneration && m_ticker)
        co_await autoRefreshTick();
}

QCoro::Task<void> SessionManager::autoRefreshTick()
{
    if (m_refreshInFlight)
        co_return;
    const qint64 now = m_clock.nowMs();
    try {
        const SessionResult loaded = co_await loadSession();
        if (!loaded.session)
            co_return;
        const auto refreshToken = refreshTokenOf(*loaded.session);
        const auto expiresAt = numberMember(*loaded.session, "expires_at");
        if (!refreshToken || refreshToken->isEmpty() || !expiresAt || *expiresAt == 0)
            co_return;
        const auto ticksLeft =
            static_cast<qint64>(std::floor((*expiresAt * 1000 - static_cast<double>(now)) / kTickMs));
        if (ticksLeft <= kRefreshThresholdTicks)
            co_await refresh(*refreshToken);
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
    const auto it = m_listeners->find(listenerId);
    if (it == m_listeners->end())
        co_return;
    const Listener listener = it->second;
    try {
        listener(kInitialSession, session);
    } catch (...) {
        logException("An auth event listener failed", std::current_exception());
    }
}

void SessionManager::emitEvent(const QString& event, const std::optional<Json>& session)
{
    if (!m_initialised) {
        m_queuedEvents.emplace_back(event, session);
        return;
    }
    deliver(event, session);
}

void SessionManager::deliver(const QString& event, const std::optional<Json>& session)
{
    // Copy first: a listener may subscribe or unsubscribe while being told.
    std::vector<Listener> listeners;
    for (const auto& [id, listener] : *m_listeners)
        listeners.push_back(listener);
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
