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
      m_traySession(
          m_auth, [this] { return m_auth.logout(); }, host),
      m_authFacade(m_auth), m_view(
                                m_queries, [this] { return signedInUserId(); }, clock),
      m_away(m_view.entriesStore, clock, QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
             std::make_unique<QSettings>(), QGuiApplication::applicationDisplayName(),
             QGuiApplication::desktopFileName())
{
    m_authSubscription = m_auth.subscribe(
        [this](const AuthState& next, const AuthState& previous) { onAuthChanged(next, previous); });
    m_view.entriesStore.setSecondsSeen(popoverVisible);
    m_view.preferences.watch(QDBusConnection::sessionBus());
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
    m_view.entriesStore.setSecondsSeen(visible);
    if (visible) {
        auto checking = m_auth.recheck(); // never fails
    }
}

QCoro::Task<std::optional<QString>> UiLayer::accessToken()
{
    return m_sessions.tokenSource()();
}

QVariantMap UiLayer::rootProperties()
{
    QVariantMap properties = m_view.rootProperties(m_authFacade);
    properties.insert(QStringLiteral("away"), QVariant::fromValue<QObject*>(&m_away.facade()));
    return properties;
}

std::optional<QString> UiLayer::signedInUserId() const
{
    const AuthState& state = m_auth.state();
    if (!state.isAuthenticated || !state.user || state.user->id.isEmpty())
        return std::nullopt;
    return state.user->id;
}

void UiLayer::onAuthChanged(const AuthState& next, const AuthState& previous)
{
    const bool signedIn = next.isAuthenticated && next.user.has_value();
    const bool wasSignedIn = previous.isAuthenticated && previous.user.has_value();
    if (signedIn && !m_trayTitle) {
        m_trayTitle = std::make_unique<TrayTitleSync>(m_view.entriesStore, m_view.settingsStore, m_host);
    } else if (!signedIn && wasSignedIn) {
        m_trayTitle.reset();
        // The next person to sign in never sees the previous one's time, not even for a moment.
        m_view.entriesStore.clearForSignOut();
    }
}

} // namespace velmora
