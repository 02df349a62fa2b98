/*
 * Bundles a SessionManager with a manual clock, a FakeHost acting as the keychain and a
 * ScriptedHttpPeer standing in for the auth service, so session tests control both time and
 * answers. The constructor starts the peer and binds an AuthApi to its address. start() then
 * builds the manager on that API and appends each auth state change to events. The fields are
 * declared in dependency order: storage needs host, and api and manager need clock, so each is
 * built after what it uses and destroyed before it. Helpers write stored sessions straight into
 * host.items under kKey and read the refresh token back from there.
 */
#pragma once

#include "Await.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "ui/session/AuthApi.h"
#include "ui/session/KeychainStorage.h"
#include "ui/session/SessionManager.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

namespace velmora::testing {

// A session manager on a manual clock, an in-memory keychain and a scripted auth service.
struct SessionRig {
    ManualClock clock;
    ScriptedHttpPeer peer;
    FakeHost host;
    // Holds on to host, which is declared above it and so is constructed first.
    KeychainStorage storage{host};
    std::unique_ptr<AuthApi> api;
    std::unique_ptr<SessionManager> manager;
    QStringList events; // "EVENT" or "EVENT:<refresh token>"
    Subscription subscription;

    // Name of the keychain item that holds the session. The helpers read and write host.items
    // directly under it, so those accesses never show up in host.calls.
    static constexpr const char* kKey = "sb-127-auth-token";

    SessionRig()
    {
        // A constructor cannot use QVERIFY, so a peer that gets no port ends the whole run here.
        if (!peer.listen())
            qFatal("no port for the scripted auth service");
        api = std::make_unique<AuthApi>(peer.url(), QStringLiteral("sb_publishable_key"), clock);
    }

    // An address where nothing listens, as when the network is down.
    static QUrl deadAddress()
    {
        // Binds a free local port and reports it. The server closes when it goes out of scope, so
        // later connections to that port are refused.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    }
    void goOffline() { api = std::make_unique<AuthApi>(deadAddress(), QStringLiteral("k"), clock); }

    // Lets the seven waits of a refresh that keeps failing on the network pass.
    void passOfflineRetryWaits()
    {
        // The waits double from 200 ms: 200, 400, 800, up to 200 << 6 = 12 800 ms, which is 25 400
        // ms in all. Each step first waits until the manager has armed exactly one timer, then
        // advances the clock by that timer's length.
        for (int n = 0; n < 7; ++n) {
            QTRY_COMPARE(clock.activeTimerCount(), 1);
            clock.advance(qint64(200) << n);
        }
    }

    // Truncates to whole seconds: 1 765 000 000 600 ms becomes 1 765 000 000.
    qint64 nowSeconds() const { return clock.nowMs() / 1000; }

    // The stored form of a session, with expires_at in seconds as given and the refresh token
    // chosen by the caller.
    static QString record(qint64 expiresAt, const QString& refreshToken = QStringLiteral("rt-old"))
    {
        return QStringLiteral(R"({"access_token":"at-old","token_type":"bearer","expires_in":3600,)"
                              R"("expires_at":%1,"refresh_token":"%2","user":{"id":"u-1"}})")
            .arg(expiresAt)
            .arg(refreshToken);
    }
    // The auth service's answer to a successful token request. It has expires_in but no
    // expires_at, so the API has to derive expires_at itself.
    static ScriptedHttpPeer::Response tokenAnswer(const QByteArray& refreshToken = "rt-new")
    {
        return ScriptedHttpPeer::json(
            200, R"({"access_token":"at-new","token_type":"bearer","expires_in":3600,)"
                 R"("refresh_token":")" +
                     refreshToken + R"(","user":{"id":"u-1","email":"a@corvanta.com"}})");
    }

    // Stores a session that expires `inSeconds` from now.
    void storeSession(qint64 inSeconds) { host.items.insert(kKey, record(nowSeconds() + inSeconds)); }

    std::optional<QString> storedRefreshToken() const
    {
        // A missing item reads as an empty string. The result is nullopt when the text does not
        // parse or has no refresh_token string.
        const auto json = parseJson(host.items.value(kKey).toUtf8());
        return json ? stringMember(*json, "refresh_token") : std::nullopt;
    }

    void start(bool visible = false)
    {
        // Each call replaces both the manager and the subscription. Events already recorded stay
        // in events.
        manager = std::make_unique<SessionManager>(*api, storage, clock, peer.url(), visible);
        subscription =
            manager->onAuthStateChange([this](AuthEvent event, const std::optional<Json>& session) {
                // Sign-outs and other events without a session are recorded under their name
                // alone.
                const auto token = session ? stringMember(*session, "refresh_token") : std::nullopt;
                const QString name = authEventName(event);
                events << (token ? name + QLatin1Char(':') + *token : name);
            });
    }
    // False until start() has built a manager.
    bool initialised() const { return manager && manager->isInitialised(); }

    // Lets tests reach the rethrowing await through the rig without naming the testing namespace.
    template <typename T> static T await(QCoro::Task<T>&& task) { return testing::await(std::move(task)); }
};

} // namespace velmora::testing
