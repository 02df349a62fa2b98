/*
 * Wires the popover's services together in the constructor's initialiser list, which runs in
 * member declaration order. Later members take references to earlier ones, so the order of the
 * class's members decides the order of construction. Lambdas capture this so that they reach
 * members when they are called, such as the access token for the REST client and the signed-in
 * user id for the entries store. Signing in creates the tray title synchroniser; signing out drops
 * it and clears the entries.
 */
#include "UiLayer.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSettings>

namespace velmora {

UiLayer::UiLayer(HostCommands& host, Clock& clock, const BackendSettings& backend, bool popoverVisible)
    : m_host(host),
      // Built first: it refuses bad settings before the session manager has started to read the keychain.
      m_rest(RestSettings{backend.projectUrl, backend.publishableKey}, m_network, clock,
             [this] { return accessToken(); }),
      m_authApi(QUrl(backend.projectUrl), backend.publishableKey, clock), m_keychain(host),
      m_sessions(m_authApi, m_keychain, clock, QUrl(backend.projectUrl), popoverVisible),
      m_authUsers(m_sessions), m_queries(m_rest, m_authUsers), m_auth(m_sessions, m_queries, host),
      m_entries(
          m_queries, [this] { return signedInUserId(); }, clock),
      m_midnight(clock, [this] { m_entries.followToday(); }), m_projects(m_queries), m_settings(m_queries),
      m_traySession(
          m_auth, [this] { return m_auth.logout(); }, host),
      m_authFacade(m_auth), m_entriesFacade(m_entries), m_projectsFacade(m_projects),
      m_settingsFacade(m_settings), m_day(m_entries, m_projects, m_settings, clock),
      m_poll(
          clock,
          [this] {
              // Polls only while someone is signed in; the next lambda tells the poller whether a
              // timer is running.
              if (signedInUserId())
                  m_entriesFacade.fetchEntries();
          },
          [this] { return m_entries.getRunningEntry().has_value(); }),
      m_away(m_entries, clock, QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
             std::make_unique<QSettings>(), QGuiApplication::applicationDisplayName(),
             QGuiApplication::desktopFileName())
{
    // From now on, every auth state change reaches onAuthChanged with both the new and the
    // previous state.
    m_authSubscription = m_auth.subscribe(
        [this](const AuthState& next, const AuthState& previous) { onAuthChanged(next, previous); });
    // Seconds tick only while the popover is shown; this starts them from the visibility given at
    // start-up.
    m_entries.setSecondsSeen(popoverVisible);
    m_preferences.watch(QDBusConnection::sessionBus());
    // QCoro tasks start when they are called, so the recheck runs even though the task is only
    // held and never awaited.
    QObject::connect(&m_networkReturn, &NetworkReturnWatch::cameBack, &m_networkReturn,
                     [this] { auto checking = m_auth.recheck(); });
}

UiLayer::~UiLayer()
{
    // Requests still on their way end now, while the stores that wait for them exist; left alone they would
    // wait for ever on replies that go with the network manager.
    m_rest.shutDown();
}

void UiLayer::setPopoverVisible(bool visible)
{
    m_sessions.setVisible(visible);
    m_entries.setSecondsSeen(visible);
    if (visible) {
        auto checking = m_auth.recheck(); // never fails
    }
}

// Each call asks the session manager's current token source afresh.
QCoro::Task<std::optional<QString>> UiLayer::accessToken()
{
    return m_sessions.tokenSource()();
}

QVariantMap UiLayer::rootProperties()
{
    // The keys are the names the root view reads; the objects stay owned by this layer.
    return {
        {QStringLiteral("auth"), QVariant::fromValue<QObject*>(&m_authFacade)},
        {QStringLiteral("entries"), QVariant::fromValue<QObject*>(&m_entriesFacade)},
        {QStringLiteral("projects"), QVariant::fromValue<QObject*>(&m_projectsFacade)},
        {QStringLiteral("settings"), QVariant::fromValue<QObject*>(&m_settingsFacade)},
        {QStringLiteral("day"), QVariant::fromValue<QObject*>(&m_day)},
        {QStringLiteral("poll"), QVariant::fromValue<QObject*>(&m_poll)},
        {QStringLiteral("preferences"), QVariant::fromValue<QObject*>(&m_preferences)},
        {QStringLiteral("away"), QVariant::fromValue<QObject*>(&m_away.facade())},
    };
}

std::optional<QString> UiLayer::signedInUserId() const
{
    const AuthState& state = m_auth.state();
    // A state marked authenticated but without a user, or with an empty id, counts as signed out.
    if (!state.isAuthenticated || !state.user || state.user->id.isEmpty())
        return std::nullopt;
    return state.user->id;
}

void UiLayer::onAuthChanged(const AuthState& next, const AuthState& previous)
{
    const bool signedIn = next.isAuthenticated && next.user.has_value();
    const bool wasSignedIn = previous.isAuthenticated && previous.user.has_value();
    // Only one synchroniser per sign-in: a further change while signed in keeps the existing one.
    if (signedIn && !m_trayTitle) {
        m_trayTitle = std::make_unique<TrayTitleSync>(m_entries, m_settings, m_host);
    } else if (!signedIn && wasSignedIn) {
        m_trayTitle.reset();
        // The next person to sign in never sees the previous one's time, not even for a moment.
        m_entries.clearForSignOut();
    }
}

} // namespace velmora
