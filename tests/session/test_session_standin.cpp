// The sign-in, refresh and sign-out against the local stand-in, with the session in the real Secret Service.
#include "Await.h"

#include "src/auth_listener/AuthCodeListener.h"
#include "src/host_command/HostCommands.h"
#include "src/keychain/KeychainCommands.h"
#include "tests/devstack/gateway_test_support.h"
#include "tests/support/ListeningPorts.h"
#include "tests/support/ManualClock.h"
#include "ui/backend/DataAccess.h"
#include "ui/backend/RestClient.h"
#include "ui/session/AuthApi.h"
#include "ui/session/AuthStateStore.h"
#include "ui/session/KeychainStorage.h"
#include "ui/session/SessionManager.h"
#include "ui/session/SessionUserSource.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kRedirect = QStringLiteral("http://localhost:14180/auth/callback");

// The real keychain commands and the real loopback listener; the browser is played by requests that open the
// authorize address (the stand-in, in test mode, signs the given account in at once) and follow its redirect
// to the listener, as a browser would.
class StandinHost : public QObject, public HostCommands {
    Q_OBJECT
public:
    explicit StandinHost(QString email) : m_email(std::move(email)) {}

    QCoro::Task<void> set_tray_title(std::optional<QString>, std::optional<QString>) override { co_return; }
    QCoro::Task<void> set_tray_signed_in(bool) override { co_return; }
    QCoro::Task<std::optional<QString>> keychain_get(QString key) override
    {
        co_return co_await m_keychain.get(std::move(key));
    }
    QCoro::Task<void> keychain_set(QString key, QString value) override
    {
        co_await m_keychain.set(std::move(key), std::move(value));
    }
    QCoro::Task<void> keychain_delete(QString key) override { co_await m_keychain.remove(std::move(key)); }

    QCoro::Task<QString> await_auth_code() override { co_return co_await m_listener.await_auth_code(); }
    QCoro::Task<void> cancel_auth_code() override { co_await m_listener.cancel_auth_code(); }
    QCoro::Task<void> open_url(QString url) override
    {
        QNetworkRequest authorize(QUrl(url + QStringLiteral("&auto_sign_in=") +
                                       QString::fromLatin1(QUrl::toPercentEncoding(m_email))));
        authorize.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(m_network.get(authorize));
        co_await reply.get();
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
        if (!location.toString().startsWith(kRedirect))
            throw HostCommandError(QStringLiteral("the stand-in did not redirect to the listener"));
        // A browser takes longer than this to get here; the listener binds on a worker thread meanwhile, and
        // a landing that came first would be refused and leave the sign-in waiting for minutes.
        if (!waitUntilListening(quint16(location.port())))
            throw HostCommandError(QStringLiteral("nothing listens for the redirect"));
        // The browser lands on the loopback listener, which answers with its page.
        std::unique_ptr<QNetworkReply> landing(m_network.get(QNetworkRequest(location)));
        co_await landing.get();
        browserPage = landing->readAll();
    }
    Subscription listen(QString, std::function<void(const QJsonValue&)>) override { return {}; }

    QByteArray browserPage;
    int popoverShown = 0;

private:
    QString m_email;
    KeychainCommands m_keychain{QStringLiteral("com.corvanta.velmora.session-test")};
    AuthCodeListener m_listener{[this] {
        ++popoverShown;
    }};
    QNetworkAccessManager m_network;
};

} // namespace

class TestSessionStandin : public QObject {
    Q_OBJECT
private slots:
    void signInRefreshAndSignOut()
    {
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN(environment);
        const QUrl url(environment->url);
        const QString publishableKey = QString::fromLatin1(environment->key);
        // An account of its own, so that its global sign-out ends no other test's session.
        Fixture fixture(environment->pgConninfo);
        const QString userId = fixture.createUser(QStringLiteral("Session Test"));
        const QString email = QStringLiteral("gateway-test-%1@corvanta.test").arg(userId);

        ManualClock clock(QDateTime::currentMSecsSinceEpoch());
        StandinHost host(email);
        KeychainStorage storage(host);
        AuthApi api(url, publishableKey, clock);
        SessionManager manager(api, storage, clock, url);
        QStringList events;
        const Subscription subscription =
            manager.onAuthStateChange([&](AuthEvent event, const auto&) { events << authEventName(event); });
        const QString key = manager.storageKey();
        await(storage.removeItem(key)); // a leftover of an earlier run would be restored

        const SignInStart start = await(manager.signInWithOAuth("google", kRedirect));
        auto code = host.await_auth_code();
        await(host.open_url(start.url));
        const TokenResult signedIn = await(manager.exchangeCodeForSession(await(std::move(code))));
        QVERIFY(host.browserPage.contains("Signed in"));
        QCOMPARE(host.popoverShown, 1);
        QVERIFY2(!signedIn.error, qPrintable(signedIn.error ? signedIn.error->message : QString()));
        QCOMPARE(stringMember(signedIn.user.value(), "id"), std::optional<QString>(userId));
        QVERIFY(await(storage.getItem(key)));
        QVERIFY(!await(storage.getItem(key + "-code-verifier")));

        const UserResult user = await(manager.getUser());
        QVERIFY(!user.error);
        QCOMPARE(stringMember(user.user.value(), "id"), stringMember(*signedIn.user, "id"));

        // A minute before expiry the session is refreshed, and the old refresh token is spent.
        const qint64 expiresAt = static_cast<qint64>(numberMember(*signedIn.session, "expires_at").value());
        clock.setNow((expiresAt - 60) * 1000);
        const SessionResult refreshed = await(manager.getSession());
        QVERIFY2(!refreshed.error, qPrintable(refreshed.error ? refreshed.error->message : QString()));
        QVERIFY(stringMember(*refreshed.session, "refresh_token") !=
                stringMember(*signedIn.session, "refresh_token"));
        QVERIFY(events.contains("TOKEN_REFRESHED"));
        clock.setNow(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(!await(manager.getUser()).error);

        QCOMPARE(await(manager.signOut()), std::optional<AuthError>());
        QVERIFY(!await(storage.getItem(key)));
        QCOMPARE(events.last(), QString("SIGNED_OUT"));
        QCOMPARE(await(manager.getUser()).error, std::optional<AuthError>(AuthError::sessionMissing()));
        // The service has ended the session too: its refresh token is refused.
        const TokenResult spent =
            await(api.refresh(stringMember(*refreshed.session, "refresh_token").value_or(QString())));
        QVERIFY(spent.error && !spent.error->isTransport());
    }

    // The sign-in button's whole path, with the User table read through the real data-access layer.
    void loginChecksTheUserTable_data()
    {
        QTest::addColumn<bool>("hasRow");
        QTest::newRow("with a User row") << true;
        QTest::newRow("without one") << false;
    }
    void loginChecksTheUserTable()
    {
        QFETCH(bool, hasRow);
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN(environment);
        const QUrl url(environment->url);
        const QString publishableKey = QString::fromLatin1(environment->key);
        Fixture fixture(environment->pgConninfo);
        const QString userId = fixture.createUser(QStringLiteral("Login Test"));
        const QString email = QStringLiteral("gateway-test-%1@corvanta.test").arg(userId);
        if (!hasRow)
            fixture.sql().exec("delete from public.\"User\" where id = $1::uuid", {userId.toStdString()});

        ManualClock clock(QDateTime::currentMSecsSinceEpoch());
        StandinHost host(email);
        KeychainStorage storage(host);
        AuthApi api(url, publishableKey, clock);
        SessionManager manager(api, storage, clock, url);
        await(storage.removeItem(manager.storageKey()));
        QNetworkAccessManager network;
        RestClient rest(RestSettings{environment->url, publishableKey}, network, clock,
                        manager.tokenSource());
        SessionUserSource authUsers(manager);
        DataAccess queries(rest, authUsers);
        AuthStateStore store(manager, queries, host);

        await(store.login());
        if (hasRow) {
            QCOMPARE(store.state().error, std::optional<QString>());
            QVERIFY(store.state().isAuthenticated);
            QCOMPARE(store.state().user, std::optional<User>(User{userId, "Login Test", email}));
            await(store.checkAuth());
            QVERIFY(store.state().isAuthenticated);
            // A program started later finds the session again in the keychain.
            {
                SessionManager later(api, storage, clock, url);
                const SessionResult found = await(later.getSession());
                QVERIFY(found.session && !found.error);
                QCOMPARE(stringMember(*found.session, "access_token"),
                         stringMember(*await(manager.getSession()).session, "access_token"));
            }
            await(store.logout());
        } else {
            QCOMPARE(store.state().error, std::optional<QString>(AuthStateStore::kNoAccess));
        }
        QVERIFY(!store.state().isAuthenticated);
        QVERIFY(!store.state().isLoading);
        QVERIFY(!await(storage.getItem(manager.storageKey())));
    }
};

QTEST_GUILESS_MAIN(TestSessionStandin)
#include "test_session_standin.moc"
