/*
 * Tests the session manager: how it builds storage keys and PKCE values, how it restores,
 * refreshes and saves the session kept in the host's keychain, how it exchanges codes and signs
 * out, and what it tells its auth-state listeners. Each test starts a SessionRig that holds the
 * manager, a scripted HTTP peer for the auth service, a fake host whose items map stands in for
 * the keychain, and a manual clock that fires timers only when advanced. Several tests cover a
 * sign-out that overlaps a refresh or restore, using the host's pause hooks to stop a read
 * partway, then check that no write brings the removed session back. Others step the clock through
 * retry waits one millisecond at a time, so each wait can be shown to be neither shorter nor
 * longer than expected.
 */
#include "SessionRig.h"

#include "ui/backend/RestClient.h"
#include "ui/session/Pkce.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <QRegularExpression>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The redirect address passed to signInWithOAuth; it only goes into the authorize URL and is never
// served.
const QString kRedirect = QStringLiteral("http://localhost:14180/auth/callback");

// Storage item name: the bare key holds the session, and suffixes such as -user, -code-verifier
// and -flow-<id>-code-verifier name the items kept beside it.
QString key(const QString& suffix = {})
{
    return QString::fromLatin1(SessionRig::kKey) + suffix;
}

// Lets the seven waits of a refresh that keeps failing on the network pass, checking each one's length.
void passRetryWaits(SessionRig& rig, const std::function<qsizetype()>& attemptsSoFar)
{
    // Each refresh attempt is followed by one retry timer; the test checks that the wait has not
    // ended one millisecond early, then advances the clock by that last millisecond.
    for (int n = 0; n < 7; ++n) {
        QTRY_COMPARE(attemptsSoFar(), n + 1);
        QTRY_COMPARE(rig.clock.activeTimerCount(), 1);
        // Waits double from 200 ms: n = 0 gives 200, n = 1 gives 400, and n = 6 gives 12800, so
        // all seven add up to 25400 ms.
        const qint64 wait = qint64(200) << n;
        rig.clock.advance(wait - 1);
        QCOMPARE(rig.clock.activeTimerCount(), 1); // not a millisecond early
        rig.clock.advance(1);
    }
    // The eighth attempt follows the seventh wait, and no further wait is scheduled after it.
    QTRY_COMPARE(attemptsSoFar(), 8);
}

// Destroys the manager the moment a finished future's notice is about to be handled, once the start-up
// is done: as when the program quits between the end of the start-up and its waiters waking.
class DestroyBeforeStartUpNotice : public QObject {
public:
    // The filter is installed on the application object, so it sees every event posted to every
    // object.
    explicit DestroyBeforeStartUpNotice(SessionRig& rig) : m_rig(rig)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~DestroyBeforeStartUpNotice() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only FutureCallOut events, the notices a finished future sends to its watchers, count
        // here, and only once start-up is done.
        if (event->type() == QEvent::FutureCallOut && m_rig.initialised())
            m_rig.manager.reset();
        // Returning false still lets the notice be delivered; the test checks that it then reaches
        // no listener.
        return false;
    }

private:
    SessionRig& m_rig;
};

} // namespace

class TestSessionManager : public QObject {
    Q_OBJECT
private slots:
    void storageKeyUsesTheFirstHostLabel_data()
    {
        QTest::addColumn<QString>("projectUrl");
        QTest::addColumn<QString>("key");
        QTest::newRow("local stand-in") << "http://127.0.0.1:54321"
                                        << "sb-127-auth-token";
        QTest::newRow("hosted") << "https://abcdefghijklmnop.supabase.co"
                                << "sb-abcdefghijklmnop-auth-token";
    }
    void storageKeyUsesTheFirstHostLabel()
    {
        QFETCH(QString, projectUrl);
        QFETCH(QString, key);
        QCOMPARE(SessionManager::storageKeyFor(QUrl(projectUrl)), key);
    }

    void pkceValues()
    {
        // The later checks need the crypto functions, so a refusal fails the test before they run.
        QVERIFY(!cryptographyRefusal());
        // RFC 7636, appendix B.
        QCOMPARE(codeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QString("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // The verifier is 112 lowercase hex characters, and two calls give different values.
        const QString verifier = makeCodeVerifier();
        QVERIFY2(QRegularExpression("^[0-9a-f]{112}$").match(verifier).hasMatch(), "verifier form");
        QVERIFY(verifier != makeCodeVerifier());
        // A flow id is 32 lowercase hex characters; isValidFlowId rejects one that is too short,
        // one containing path characters, and one of 65 characters.
        const QString flowId = makeFlowId();
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(flowId).hasMatch(), "flow id form");
        QVERIFY(isValidFlowId(flowId));
        QVERIFY(!isValidFlowId("short"));
        QVERIFY(!isValidFlowId("../../other-key"));
        QVERIFY(!isValidFlowId(QString(65, 'a')));
    }

    // A session inside the 90 s margin is refreshed while starting and getSession waits for that; one
    // just outside it is left to the first tick, three whole ticks before expiry.
    void startUpRefreshesOnlyInsideTheMargin()
    {
        {
            SessionRig rig;
            // 60 s before expiry: inside the margin, so start-up refreshes and getSession waits
            // for that refresh.
            rig.storeSession(60);
            rig.peer.enqueue(SessionRig::tokenAnswer());
            rig.start();
            const SessionResult result = SessionRig::await(rig.manager->getSession());
            QCOMPARE(rig.peer.requests().size(), 1);
            QCOMPARE(stringMember(result.session.value(), "access_token"), std::optional<QString>("at-new"));
            QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-new"));
            // The refresh is announced before the initial session, and both carry the new refresh
            // token.
            QTRY_COMPARE(rig.events, QStringList({"TOKEN_REFRESHED:rt-new", "INITIAL_SESSION:rt-new"}));
        }
        {
            SessionRig rig;
            // 100 s before expiry: outside the margin, so start-up announces the stored session
            // and sends no request.
            rig.storeSession(100);
            rig.peer.enqueue(SessionRig::tokenAnswer());
            rig.start();
            QTRY_VERIFY(rig.initialised());
            QTRY_COMPARE(rig.events, QStringList({"SIGNED_IN:rt-old", "INITIAL_SESSION:rt-old"}));
            QCOMPARE(rig.peer.requests().size(), 0);
            rig.manager->setVisible(true); // the first tick runs at once
            QTRY_COMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-new"));
            QCOMPARE(rig.peer.requests().size(), 1);
            QCOMPARE(rig.events.last(), QString("TOKEN_REFRESHED:rt-new"));
        }
    }

    void ticksRunOnlyWhileVisible()
    {
        SessionRig rig;
        rig.storeSession(3600);
        // Every request gets a token answer, so the test counts requests to know when a refresh
        // ran.
        rig.peer.setHandler([](const auto&) { return SessionRig::tokenAnswer(); });
        rig.start(true);
        QTRY_VERIFY(rig.initialised());
        // 3 whole ticks left is the first moment a tick refreshes: 3600 s - 3 × 30 s.
        rig.clock.advance((3600 - 120) * 1000);
        QTest::qWait(0);
        QCOMPARE(rig.peer.requests().size(), 0);
        rig.manager->setVisible(false);
        // While hidden, time passes with no ticker timer running and no refresh.
        rig.clock.advance(60 * 1000);
        QTest::qWait(0);
        QCOMPARE(rig.peer.requests().size(), 0);
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        rig.manager->setVisible(true); // restores, and ticks at once: now 60 s from expiry
        QTRY_COMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-new"));
        QCOMPARE(rig.peer.requests().size(), 1);
    }

    // Every request gets a 503 HTML page, so the stored token, already expired, can never be
    // refreshed.
    void networkFailuresRetryThenKeepTheSession()
    {
        SessionRig rig;
        rig.storeSession(-10);
        rig.peer.setHandler([](const auto&) {
            return ScriptedHttpPeer::Response{.status = 503,
                                              .reason = "Service Unavailable",
                                              .headers = {{"Content-Type", "text/html"}},
                                              .body = "<html>down</html>"};
        });
        rig.start();
        passRetryWaits(rig, [&] { return rig.peer.requests().size(); });
        QTRY_VERIFY(rig.initialised());
        // After the eighth failure no retry timer is left, and the old refresh token is still
        // stored.
        QCOMPARE(rig.clock.activeTimerCount(), 0);
        QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-old"));

        // Within 60 s the same refresh token gets the same failure without a request.
        rig.clock.advance(59'000);
        const SessionResult again = SessionRig::await(rig.manager->getSession());
        QVERIFY(!again.session);
        // The cached failure is a transport error carrying the status and the reason phrase, since
        // the HTML body gives no message.
        QCOMPARE(again.error.value().kind, AuthError::Kind::Transport);
        QCOMPARE(again.error->status, std::optional<int>(503));
        QCOMPARE(again.error->message, QString("Service Unavailable"));
        // Still eight requests: the reused failure sent nothing.
        QCOMPARE(rig.peer.requests().size(), 8);
        QVERIFY(!rig.events.contains("SIGNED_OUT"));

        // At 60 s the cached failure no longer applies, so the next getSession sends a ninth
        // request, which now succeeds.
        rig.clock.advance(1'000);
        rig.peer.setHandler([](const auto&) { return SessionRig::tokenAnswer(); });
        const SessionResult later = SessionRig::await(rig.manager->getSession());
        QCOMPARE(rig.peer.requests().size(), 9);
        QCOMPARE(stringMember(later.session.value(), "refresh_token"), std::optional<QString>("rt-new"));
    }

    void concurrentCallersShareOneRefresh()
    {
        SessionRig rig;
        rig.storeSession(3600);
        rig.start();
        QTRY_VERIFY(rig.initialised());
        // One second before expiry, inside the margin, so the next getSession has to refresh.
        rig.clock.advance(3600 * 1000 - 1000); // inside the margin now
        auto answer = SessionRig::tokenAnswer();
        // The 50 ms delay keeps the refresh request out while all three callers ask.
        answer.delayMs = 50;
        rig.peer.enqueue(answer);
        auto first = rig.manager->getSession();
        auto second = rig.manager->getSession();
        auto token = rig.manager->tokenSource()();
        const SessionResult one = QCoro::waitFor(first);
        const SessionResult two = QCoro::waitFor(second);
        QCOMPARE(QCoro::waitFor(token), std::optional<QString>("at-new"));
        QCOMPARE(rig.peer.requests().size(), 1);
        QCOMPARE(compactJson(one.session.value()), compactJson(two.session.value()));
        // The one refresh is announced once, even though three callers received its result.
        QCOMPARE(rig.events.count("TOKEN_REFRESHED:rt-new"), 1);
    }

    void refusedRefreshRemovesTheSessionOnlyOnceExpired()
    {
        SessionRig rig;
        rig.storeSession(60);
        // Every refresh is refused with invalid_grant.
        rig.peer.setHandler([](const auto&) {
            return ScriptedHttpPeer::json(
                400, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})",
                "Bad Request");
        });
        rig.start();
        // The token still has 60 s left, so the refusal at start-up keeps the session and returns
        // the old access token with no error.
        const SessionResult before = SessionRig::await(rig.manager->getSession());
        QCOMPARE(rig.peer.requests().size(), 1);
        QCOMPARE(stringMember(before.session.value(), "access_token"), std::optional<QString>("at-old"));
        QVERIFY(!before.error);
        QVERIFY(rig.host.items.contains(key()));

        // After 61 s the token has expired; a second refusal now removes the session and signs
        // out.
        rig.clock.advance(61'000);
        const SessionResult after = SessionRig::await(rig.manager->getSession());
        QCOMPARE(rig.peer.requests().size(), 2);
        QVERIFY(!after.session);
        // The message is taken from the refusal's error_description field.
        QCOMPARE(after.error.value().message, QString("Invalid Refresh Token"));
        QVERIFY(!rig.host.items.contains(key()));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
    }

    // Stored text that is not JSON is left in place; JSON that is not a usable session is removed
    // together with the code verifier.
    void invalidStoredSession_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("removed");
        QTest::newRow("not JSON") << "{not json" << false;
        QTest::newRow("without expires_at") << R"({"access_token":"a","refresh_token":"r"})" << true;
        QTest::newRow("not an object") << R"(["a"])" << true;
    }
    void invalidStoredSession()
    {
        QFETCH(QString, stored);
        QFETCH(bool, removed);
        SessionRig rig;
        rig.host.items.insert(key(), stored);
        // A verifier stored beside the session, used to check whether it is removed with the
        // session.
        rig.host.items.insert(key("-code-verifier"), R"("v")");
        rig.start();
        QTRY_COMPARE(rig.events.size(), removed ? 2 : 1);
        QCOMPARE(rig.events,
                 removed ? QStringList({"SIGNED_OUT", "INITIAL_SESSION"}) : QStringList("INITIAL_SESSION"));
        QCOMPARE(rig.host.items.contains(key()), !removed);
        QCOMPARE(rig.host.items.contains(key("-code-verifier")), !removed);
        // None of the three cases gives a session, and none sends a request.
        QVERIFY(!SessionRig::await(rig.manager->getSession()).session);
        QCOMPARE(rig.peer.requests().size(), 0);
    }

    // A user stored in a separate -user item is folded into the session object as its user member,
    // and the separate item is removed.
    void storedUserIsMergedIntoTheSession()
    {
        SessionRig rig;
        rig.host.items.insert(key(), QString(R"({"access_token":"a","refresh_token":"r","expires_at":%1})")
                                         .arg(rig.nowSeconds() + 3600));
        rig.host.items.insert(key("-user"), R"({"user":{"id":"u-9"}})");
        rig.start();
        QTRY_VERIFY(rig.initialised());
        QCOMPARE(rig.host.items.value(key()),
                 QString(R"({"access_token":"a","refresh_token":"r","expires_at":%1,"user":{"id":"u-9"}})")
                     .arg(rig.nowSeconds() + 3600));
        QVERIFY(!rig.host.items.contains(key("-user")));
    }

    // A listener still waiting for the start-up is not told anything by a manager that is gone.
    void listenerWaitingForStartUpOutlivesTheManager()
    {
        SessionRig rig;
        rig.storeSession(3600);
        DestroyBeforeStartUpNotice quitting(rig);
        rig.start();
        // DestroyBeforeStartUpNotice has destroyed the manager during start-up.
        QTRY_VERIFY(!rig.manager);
        // Gives any late notice time to be delivered before the check.
        QTest::qWait(10);
        QVERIFY2(!rig.events.contains(QStringLiteral("INITIAL_SESSION:rt-old")),
                 qPrintable(rig.events.join(' ')));
    }

    // A stored session with no user is completed at start-up by one user request sent with the
    // stored access token.
    void sessionWithoutUserGetsItFromTheService()
    {
        SessionRig rig;
        const QString stored = QString(R"({"access_token":"a","refresh_token":"r","expires_at":%1})")
                                   .arg(rig.nowSeconds() + 3600);
        rig.host.items.insert(key(), stored);
        rig.peer.enqueue(ScriptedHttpPeer::json(200, R"({"id":"u-5","email":"e@corvanta.com"})"));
        rig.start();
        QTRY_VERIFY(rig.initialised());
        QCOMPARE(rig.peer.requests().size(), 1);
        QCOMPARE(rig.peer.requests().first().header("Authorization"), std::optional<QByteArray>("Bearer a"));
        QCOMPARE(
            rig.host.items.value(key()),
            QString(
                R"({"access_token":"a","refresh_token":"r","expires_at":%1,"user":{"id":"u-5","email":"e@corvanta.com"}})")
                .arg(rig.nowSeconds() + 3600));
        // The first event carries the stored refresh token, r.
        QCOMPARE(rig.events.first(), QString("SIGNED_IN:r"));
    }

    // Six sign-ins are started: the flow list keeps only the ids of the last five, oldest first,
    // and the first flow's verifier item is removed.
    void signInStartsKeepFiveFlows()
    {
        SessionRig rig;
        rig.start();
        QList<SignInStart> starts;
        for (int i = 0; i < 6; ++i)
            starts << SessionRig::await(rig.manager->signInWithOAuth("google", kRedirect));
        QStringList newest;
        for (int i = 1; i < 6; ++i)
            newest << starts[i].flowId;
        QCOMPARE(rig.host.items.value(key("-flows-code-verifier")),
                 QString(R"([")" + newest.join(R"(",")") + R"("])"));
        QVERIFY(!rig.host.items.contains(key("-flow-" + starts[0].flowId + "-code-verifier")));
        for (const QString& id : newest)
            QVERIFY(rig.host.items.contains(key("-flow-" + id + "-code-verifier")));

        // The URL carries the challenge of the verifier kept for the exchange.
        const auto verifier = parseJson(rig.host.items.value(key("-code-verifier")).toUtf8()).value();
        QCOMPARE(rig.host.items.value(key("-flow-" + starts[5].flowId + "-code-verifier")),
                 rig.host.items.value(key("-code-verifier")));
        // The authorize URL is rebuilt from the provider, the redirect and the challenge of that
        // verifier, then compared whole with the newest start's URL.
        QCOMPARE(starts[5].url, rig.api->authorizeUrl(
                                    "google", kRedirect,
                                    codeChallengeS256(QString::fromStdString(verifier.get<std::string>()))));
        QCOMPARE(starts[5].provider, QString("google"));
        // Starting a sign-in stores no session and sends no request.
        QVERIFY(!rig.host.items.contains(key()));
        QCOMPARE(rig.peer.requests().size(), 0);
    }

    void codeExchange()
    {
        SessionRig rig;
        rig.start();
        const SignInStart start = SessionRig::await(rig.manager->signInWithOAuth("google", kRedirect));
        Q_UNUSED(start);
        // The stored verifier is read back as a JSON string so the exchange body can be checked
        // for it.
        const QString verifier = QString::fromStdString(
            parseJson(rig.host.items.value(key("-code-verifier")).toUtf8())->get<std::string>());
        rig.peer.enqueue(SessionRig::tokenAnswer("rt-1"));
        const TokenResult result = SessionRig::await(rig.manager->exchangeCodeForSession("the-code"));
        QVERIFY(!result.error);
        QCOMPARE(stringMember(result.user.value(), "id"), std::optional<QString>("u-1"));
        QCOMPARE(rig.peer.requests().first().body,
                 QByteArray(R"({"auth_code":"the-code","code_verifier":")" + verifier.toLatin1() + R"("})"));
        QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-1"));
        // A successful exchange removes the shared verifier and signs in with the new refresh
        // token.
        QVERIFY(!rig.host.items.contains(key("-code-verifier")));
        QCOMPARE(rig.events.last(), QString("SIGNED_IN:rt-1"));
    }

    // Each row removes the verifier in a different way; after any of them, a second exchange fails
    // before any request is sent.
    void exchangeWithoutVerifierFails_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("after a failed exchange") << "failed exchange";
        QTest::newRow("after sign-out") << "sign-out";
        QTest::newRow("answer without a session") << "no session";
    }
    void exchangeWithoutVerifierFails()
    {
        QFETCH(QString, before);
        SessionRig rig;
        rig.storeSession(3600);
        rig.start();
        SessionRig::await(rig.manager->signInWithOAuth("google", kRedirect));
        if (before == "sign-out") {
            rig.peer.enqueue({.status = 204, .reason = "No Content", .headers = {}, .body = {}});
            QCOMPARE(SessionRig::await(rig.manager->signOut()), std::optional<AuthError>());
            // Sign-out removes every item, including those written for the pending sign-in.
            QVERIFY(rig.host.items.isEmpty()); // every item of the session and the sign-in is gone
        } else if (before == "failed exchange") {
            rig.peer.enqueue(ScriptedHttpPeer::json(
                400, R"({"code":"flow_state_not_found","msg":"invalid flow state"})", "Bad Request"));
            const TokenResult failed = SessionRig::await(rig.manager->exchangeCodeForSession("c"));
            QCOMPARE(failed.error.value().message, QString("invalid flow state"));
        } else {
            // The answer carries no refresh token, so it is not accepted as a session.
            rig.peer.enqueue(
                ScriptedHttpPeer::json(200, R"({"access_token":"a","expires_in":3600,"user":{"id":"u"}})"));
            const TokenResult failed = SessionRig::await(rig.manager->exchangeCodeForSession("c"));
            QCOMPARE(failed.error.value(), AuthError::invalidTokenAnswer());
            // The earlier stored session is kept.
            QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-old"));
        }
        QVERIFY(!rig.host.items.contains(key("-code-verifier")));
        // The request count before the second exchange, so the test can show that the exchange
        // sent nothing.
        const qsizetype requests = rig.peer.requests().size();
        const TokenResult again = SessionRig::await(rig.manager->exchangeCodeForSession("c"));
        QCOMPARE(again.error.value().kind, AuthError::Kind::VerifierMissing);
        // The error is built locally, with a code, a 400 status and a message explaining the
        // missing verifier.
        QCOMPARE(again.error->code, std::optional<QString>("pkce_code_verifier_not_found"));
        QCOMPARE(again.error->status, std::optional<int>(400));
        QVERIFY(again.error->message.startsWith("PKCE code verifier not found in storage. This can happen if "
                                                "the auth flow was initiated in a different "
                                                "browser or device, or if the storage was cleared. "));
        QCOMPARE(rig.peer.requests().size(), requests);
    }

    // The sign-out removes the session while the refresh is out; its answer must not bring it back.
    void refreshOverlappingSignOutIsDiscarded()
    {
        SessionRig rig;
        rig.storeSession(100);
        // The first attempt fails on the network; the sign-out runs during the retry wait, which only the
        // manual clock ends.
        int tokenRequests = 0;
        // The first token request gets a 503, so the refresh waits to retry; every later token
        // request succeeds, and every other request gets a 204.
        rig.peer.setHandler([&](const ScriptedHttpPeer::Request& request) {
            if (request.path().endsWith("/token"))
                return ++tokenRequests == 1 ? ScriptedHttpPeer::json(503, "{}", "Service Unavailable")
                                            : SessionRig::tokenAnswer();
            return ScriptedHttpPeer::Response{
                .status = 204, .reason = "No Content", .headers = {}, .body = {}};
        });
        rig.start();
        QTRY_VERIFY(rig.initialised());
        rig.manager->setVisible(true);                 // the first tick refreshes
        // One timer is the ticker and one is the retry wait.
        QTRY_COMPARE(rig.clock.activeTimerCount(), 2); // the ticker and the retry wait
        QCOMPARE(SessionRig::await(rig.manager->signOut()), std::optional<AuthError>());
        QVERIFY(!rig.host.items.contains(key()));
        // 200 ms ends the first retry wait, so the refresh tries again after the sign-out.
        rig.clock.advance(200);
        QTRY_COMPARE(tokenRequests, 2);
        // Reads of K: start-up restore, first listener, tick, refresh before, restore on showing, sign-out;
        // then the refresh's guard after the answer. A save would follow within a few turns of the event
        // loop.
        QTRY_COMPARE(rig.host.calls.count("get " + key()), 7);
        // Gives a save that would follow the read time to happen before the checks.
        QTest::qWait(20);
        QVERIFY(!rig.host.items.contains(key()));
        QVERIFY(!rig.events.contains("TOKEN_REFRESHED:rt-new"));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
        // Hidden again so no ticker timer is left when the rig is destroyed.
        rig.manager->setVisible(false);
    }

    // The sign-out starts while the refresh, its answer in, is still reading the stored session back: the
    // read sees the old session, but the new tokens must still not be written after the sign-out.
    void refreshSavesNothingAfterASignOutThatBeganDuringItsLastRead()
    {
        SessionRig rig;
        rig.storeSession(100); // three whole ticks left: the first tick refreshes
        rig.peer.setHandler([](const ScriptedHttpPeer::Request& request) {
            if (request.path().endsWith("/token"))
                return SessionRig::tokenAnswer();
            return ScriptedHttpPeer::Response{
                .status = 204, .reason = "No Content", .headers = {}, .body = {}};
        });
        // Pauses the host at the first read of the session after the token request went out, that
        // is, the refresh's read that follows its answer.
        rig.host.pauseWhen = [&](const QString& call) {
            return call == "get " + key() && rig.peer.requests().size() == 1;
        };
        rig.start(true);
        QTRY_VERIFY(rig.host.paused());
        // The sign-out runs while that read is held.
        QCOMPARE(SessionRig::await(rig.manager->signOut()), std::optional<AuthError>());
        QVERIFY(!rig.host.items.contains(key()));
        // Releasing the read lets the refresh continue after the sign-out has finished.
        rig.host.release();
        QTest::qWait(50);
        QVERIFY2(!rig.host.items.contains(key()), qPrintable(rig.host.calls.join(' ')));
        QVERIFY(!rig.events.contains("TOKEN_REFRESHED:rt-new"));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
        rig.manager->setVisible(false);
    }

    // Showing the popover restores the session; a sign-out meanwhile must not be undone by its write.
    void restoreOnShowingSavesNothingAfterASignOut()
    {
        SessionRig rig;
        rig.host.items.insert(key(), QString(R"({"access_token":"a","refresh_token":"r","expires_at":%1})")
                                         .arg(rig.nowSeconds() + 3600));
        rig.peer.setHandler([](const ScriptedHttpPeer::Request& request) {
            // Without the user, start-up leaves the session incomplete, so showing the manager
            // tries the restore again.
            if (request.path().endsWith("/user")) // the start-up restore cannot complete the user
                return ScriptedHttpPeer::json(500, R"({"msg":"try later"})", "Internal Server Error");
            return ScriptedHttpPeer::Response{
                .status = 204, .reason = "No Content", .headers = {}, .body = {}};
        });
        rig.start();
        QTRY_VERIFY(rig.initialised());
        // This user item is added after start-up, so only the restore on showing reads it and
        // merges it in.
        rig.host.items.insert(key("-user"), R"({"user":{"id":"u-9"}})");
        // Pauses the host at that read, partway through the restore.
        rig.host.pauseWhen = [&](const QString& call) {
            return call == "get " + key("-user");
        };
        rig.manager->setVisible(true);
        QTRY_VERIFY(rig.host.paused());
        QCOMPARE(SessionRig::await(rig.manager->signOut()), std::optional<AuthError>());
        rig.host.release();
        QTest::qWait(50);
        QVERIFY2(!rig.host.items.contains(key()), qPrintable(rig.host.calls.join(' ')));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
        rig.manager->setVisible(false);
    }

    // A rate limit on the refresh of an expired token means "later", not "signed out": the wait the
    // service asks for is honoured while it fits the retry budget, and the session stays.
    void rateLimitedRefreshWaitsAndKeepsTheSession_data()
    {
        // Each row sets the Retry-After header, the waits expected between attempts, and whether
        // the service answers in the end.
        QTest::addColumn<QByteArray>("retryAfter"); // empty: no header
        QTest::addColumn<QList<qint64>>("waits");   // between the attempts
        QTest::addColumn<bool>("answeredAtLast");
        QTest::newRow("asks for 2 s, then answers") << QByteArray("2") << QList<qint64>{2000} << true;
        QTest::newRow("asks for 10 s each time")
            << QByteArray("10") << QList<qint64>{10'000, 10'000} << false;
        QTest::newRow("asks for longer than the budget") << QByteArray("120") << QList<qint64>{} << false;
        // Without the header, the waits follow the network back-off of 200 ms and then 400 ms.
        QTest::newRow("no header: the usual back-off") << QByteArray() << QList<qint64>{200, 400} << true;
    }
    void rateLimitedRefreshWaitsAndKeepsTheSession()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(QList<qint64>, waits);
        QFETCH(bool, answeredAtLast);
        SessionRig rig;
        rig.storeSession(-10);
        int attempts = 0;
        // Rows that end with an answer get one 429 for each wait and then a token answer; e.g. the
        // 2 s row gets one 429, then success on the second attempt. Other rows are limited on
        // every attempt.
        const int limitedAttempts = answeredAtLast ? int(waits.size()) : 1000;
        rig.peer.setHandler([&](const ScriptedHttpPeer::Request&) {
            if (++attempts > limitedAttempts)
                return SessionRig::tokenAnswer();
            ScriptedHttpPeer::Response limited = ScriptedHttpPeer::json(
                429, R"({"code":"over_request_rate_limit","msg":"Request rate limit reached"})",
                "Too Many Requests");
            if (!retryAfter.isEmpty())
                limited.headers.append({"Retry-After", retryAfter});
            return limited;
        });
        rig.start();
        // Each wait is checked to end exactly on time, not a millisecond early.
        for (const qint64 wait : waits) {
            QTRY_COMPARE(rig.clock.activeTimerCount(), 1);
            rig.clock.advance(wait - 1);
            QCOMPARE(rig.clock.activeTimerCount(), 1); // not a millisecond early
            rig.clock.advance(1);
        }
        QTRY_VERIFY(rig.initialised());
        // One attempt more than there are waits: the 120 s row makes a single attempt and does not
        // wait at all.
        QCOMPARE(attempts, int(waits.size()) + 1);
        QVERIFY(!rig.events.contains("SIGNED_OUT"));
        QVERIFY(rig.host.items.contains(key()));
        const SessionResult result = SessionRig::await(rig.manager->getSession());
        if (answeredAtLast) {
            QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-new"));
        } else {
            QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-old"));
            QCOMPARE(result.error.value().status, std::optional<int>(429));
            // Still the same count: the getSession above reused the stored failure.
            QCOMPARE(attempts, int(waits.size()) + 1); // the failure is reused, not asked again at once
        }
    }

    // A backend request needs the user's token: when the session cannot be renewed it fails with a clear
    // error instead of going out without the user (which the backend answers with an empty week). With
    // nobody signed in, it goes out with the publishable key.
    void backendRequestsNeverGoOutAnonymouslyForASignedInUser_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("refresh failed") << true;
        QTest::newRow("nobody signed in") << false;
    }
    void backendRequestsNeverGoOutAnonymouslyForASignedInUser()
    {
        QFETCH(bool, signedIn);
        SessionRig rig;
        rig.goOffline();
        // An expired token that cannot be refreshed offline leaves the session stored but gives no
        // usable access token.
        if (signedIn)
            rig.storeSession(-10);
        rig.start();
        if (signedIn)
            rig.passOfflineRetryWaits();
        QTRY_VERIFY(rig.initialised());

        ScriptedHttpPeer backend;
        QVERIFY(backend.listen());
        backend.setHandler([](const auto&) { return ScriptedHttpPeer::json(200, "[]"); });
        QNetworkAccessManager network;
        // The RestClient gets its tokens from the manager's token source and falls back to the
        // publishable key when there is no session.
        RestClient client(RestSettings{backend.url().toString(), "sb_publishable_key"}, network, rig.clock,
                          rig.manager->tokenSource());
        const RestResult result = SessionRig::await(client.from("TimeEntry").select("id").send());
        if (signedIn) {
            QVERIFY(result.error);
            // The request fails before it is sent, with a message that mentions sign-in.
            QVERIFY2(result.error->message.contains("sign-in"), qPrintable(result.error->message));
            QCOMPARE(backend.requests().size(), 0);
            QVERIFY(rig.host.items.contains(key()));
        } else {
            QVERIFY(result.ok());
            QCOMPARE(backend.requests().size(), 1);
            // With nobody signed in, the publishable key goes out as the bearer token.
            QCOMPARE(backend.requests().first().header("Authorization"),
                     std::optional<QByteArray>("Bearer sb_publishable_key"));
        }
    }

    void offlineSignOut_data()
    {
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<bool>("removed");
        // A valid token is removed locally even though the sign-out request fails; an expired one
        // that was never refreshed stays stored, unchanged.
        QTest::newRow("token outside the margin") << qint64(3600) << true;
        QTest::newRow("token already expired") << qint64(-10) << false;
    }
    void offlineSignOut()
    {
        QFETCH(qint64, expiresIn);
        QFETCH(bool, removed);
        SessionRig rig;
        rig.goOffline();
        rig.storeSession(expiresIn);
        const QString stored = rig.host.items.value(key());
        rig.start();
        if (expiresIn < 0) // the start-up refresh keeps failing on the network
            rig.passOfflineRetryWaits();
        QTRY_VERIFY(rig.initialised());
        const std::optional<AuthError> error = SessionRig::await(rig.manager->signOut());
        // Both rows report a transport error with status 0, the status used here for a request
        // that got no answer.
        QCOMPARE(error.value().kind, AuthError::Kind::Transport);
        QCOMPARE(error->status, std::optional<int>(0));
        QCOMPARE(rig.host.items.contains(key()), !removed);
        if (!removed)
            QCOMPARE(rig.host.items.value(key()), stored);
        QCOMPARE(rig.events.contains("SIGNED_OUT"), removed);
    }

    // Answers meaning the session is already gone (401, 404 or session_not_found) are not reported
    // as errors; any other refusal is reported.
    void signOutCountsAGoneSessionAsSuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reported");
        QTest::newRow("401") << 401 << QByteArray(R"({"msg":"invalid JWT"})") << false;
        QTest::newRow("404") << 404 << QByteArray(R"({"msg":"User not found"})") << false;
        QTest::newRow("session missing")
            << 400 << QByteArray(R"({"error_code":"session_not_found"})") << false;
        QTest::newRow("other refusal") << 422 << QByteArray(R"({"msg":"nope"})") << true;
    }
    void signOutCountsAGoneSessionAsSuccess()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reported);
        SessionRig rig;
        rig.storeSession(3600);
        rig.peer.enqueue(ScriptedHttpPeer::json(status, body, "Refused"));
        rig.start();
        const std::optional<AuthError> error = SessionRig::await(rig.manager->signOut());
        QCOMPARE(error.has_value(), reported);
        // In every row the session is removed locally and SIGNED_OUT is sent.
        QVERIFY(!rig.host.items.contains(key()));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
    }

    void getUserAsksTheServiceEveryTime()
    {
        SessionRig rig;
        rig.storeSession(3600);
        rig.peer.enqueue(ScriptedHttpPeer::json(200, R"({"id":"u-1","email":"a@corvanta.com"})"));
        rig.peer.enqueue(
            ScriptedHttpPeer::json(403, R"({"code":"session_not_found","msg":"gone"})", "Forbidden"));
        rig.peer.enqueue(
            ScriptedHttpPeer::json(403, R"({"code":"session_not_found","msg":"gone"})", "Forbidden"));
        rig.peer.requests();
        rig.start();
        const UserResult user = SessionRig::await(rig.manager->getUser());
        QCOMPARE(stringMember(user.user.value(), "id"), std::optional<QString>("u-1"));
        // The user request carries the stored access token.
        QCOMPARE(rig.peer.requests().first().header("Authorization"),
                 std::optional<QByteArray>("Bearer at-old"));
        // Without the version header the code is not read: a plain refusal that keeps the session.
        const UserResult refused = SessionRig::await(rig.manager->getUser());
        QCOMPARE(refused.error.value().kind, AuthError::Kind::Service);
        // The refusal is a service error, and the stored session is kept.
        QVERIFY(rig.host.items.contains(key()));
    }

    void unknownSessionAtGetUserSignsOut()
    {
        SessionRig rig;
        rig.storeSession(3600);
        // Carries the API version header, so the session_not_found code is read from the body.
        rig.peer.enqueue(
            {.status = 403,
             .reason = "Forbidden",
             .headers = {{"Content-Type", "application/json"}, {"X-Supabase-Api-Version", "2024-01-01"}},
             .body = R"({"code":"session_not_found","msg":"gone"})"});
        rig.start();
        const UserResult gone = SessionRig::await(rig.manager->getUser());
        // The error equals sessionMissing, the stored session is removed and SIGNED_OUT is sent.
        QCOMPARE(gone.error.value(), AuthError::sessionMissing());
        QVERIFY(!rig.host.items.contains(key()));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
        // The next getUser returns the same error locally; the single request shows it sent
        // nothing.
        QCOMPARE(SessionRig::await(rig.manager->getUser()).error.value(), AuthError::sessionMissing());
        QCOMPARE(rig.peer.requests().size(), 1);
    }

    // Failures are logged; what they quote must never include a token, even a broken answer's fragment.
    void logsCarryNoSecrets()
    {
        // Static because the handler is a lambda with no captures, which is what lets it convert
        // to the function pointer qInstallMessageHandler takes.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
        {
            SessionRig rig;
            rig.storeSession(60);
            // A broken JSON answer to the start-up refresh, containing part of a token that must
            // not be logged.
            rig.peer.enqueue(ScriptedHttpPeer::json(400, "{\"access_token\":\"at-secret-fragment"));
            rig.start();
            QTRY_VERIFY(rig.initialised());
            // The keychain fails from here on, so the tick and restore on showing fail and log.
            rig.host.rejection = QStringLiteral("The keychain is locked.");
            rig.manager->setVisible(true); // a tick and a restore that fail on the keychain
            QTRY_COMPARE(logged.filter("Auto refresh tick failed").size(), 1);
        }
        // Restored after the rig's scope so that messages logged while the rig is destroyed are
        // also captured.
        qInstallMessageHandler(previous);
        QVERIFY(!logged.isEmpty());
        for (const QString& line : std::as_const(logged))
            for (const char* secret : {"at-secret", "at-old", "rt-old", "code-from-browser"})
                QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    // Keychain failures reach getSession and signInWithOAuth callers as HostCommandError.
    void keychainFailuresAreThrown()
    {
        SessionRig rig;
        rig.start();
        QTRY_VERIFY(rig.initialised());
        rig.host.rejection = QStringLiteral("The keychain is locked.");
        QVERIFY_THROWS_EXCEPTION(HostCommandError, SessionRig::await(rig.manager->getSession()));
        QVERIFY_THROWS_EXCEPTION(HostCommandError,
                                 SessionRig::await(rig.manager->signInWithOAuth("google", kRedirect)));
    }

    void unsubscribedListenersHearNothing()
    {
        SessionRig rig;
        rig.storeSession(3600);
        rig.start();
        QTRY_VERIFY(rig.initialised());
        QStringList heard;
        Subscription second = rig.manager->onAuthStateChange(
            [&](AuthEvent event, const auto&) { heard << authEventName(event); });
        // A listener added after start-up still receives INITIAL_SESSION.
        QTRY_COMPARE(heard, QStringList("INITIAL_SESSION"));
        // Resetting the subscription stops its notices: the sign-out reaches the rig's own
        // listener but not this one.
        second.reset();
        rig.peer.enqueue({.status = 204, .reason = "No Content", .headers = {}, .body = {}});
        SessionRig::await(rig.manager->signOut());
        QCOMPARE(heard, QStringList("INITIAL_SESSION"));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
    }
};

QTEST_GUILESS_MAIN(TestSessionManager)
#include "test_session_manager.moc"
