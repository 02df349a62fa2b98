/*
 * Tests the auth state store, its facade and its user source against a SessionRig that supplies a
 * real session manager, a scripted HTTP peer, a fake host for the keychain and browser, and a
 * manual clock. Each test builds a StoreRig, calls startStore to start the manager and create the
 * store on it, then drives login, checkAuth, recheck or logout through the store. It checks the
 * final AuthState against a value built by stateOf. The states list records every state the store
 * publishes, so a test can also check the loading steps taken along the way.
 */
#include "SessionRig.h"

#include "tests/support/MemoryDataAccess.h"
#include "ui/session/AuthStateFacade.h"
#include "ui/session/AuthStateStore.h"
#include "ui/session/SessionUserSource.h"

#include <QSignalSpy>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The one user the lookup fixture returns when a test says a matching user row exists; tests
// compare it whole against the store's user.
const User kAda{.id = "u-1", .name = "Ada Lovelace", .email = "ada@corvanta.com"};

// Builds a full AuthState from its four fields, so that a QCOMPARE checks authentication, user,
// loading and error all at once.
AuthState stateOf(bool authenticated, std::optional<User> user, bool loading, std::optional<QString> error)
{
    AuthState state;
    state.isAuthenticated = authenticated;
    state.user = std::move(user);
    state.isLoading = loading;
    state.error = std::move(error);
    return state;
}

// Extends SessionRig with a memory query layer and an auth state store that is only created by
// startStore, after the manager it depends on has started.
struct StoreRig : SessionRig {
    // Only the user lookup is used by the auth state store; until a test says otherwise, there is no such
    // user.
    StoreRig() { queries.userLookup = CurrentUserLookup{}; }
    // Shares the rig's manual clock; its log records each query by name, which lookups() counts.
    MemoryDataAccess queries{clock};
    std::unique_ptr<AuthStateStore> store;
    QList<AuthState> states;
    // Held as a member so the listener keeps recording for as long as the rig lives.
    Subscription watching;

    // Order matters: the manager must exist before the store is built on it, and the subscription
    // is made last so that states records only states published after the store exists.
    void startStore()
    {
        start();
        store = std::make_unique<AuthStateStore>(*manager, queries, host);
        // Only the new state is kept; the previous one passed as the second argument is ignored.
        watching = store->subscribe([this](const AuthState& next, const AuthState&) { states << next; });
    }
    const AuthState& state() const { return store->state(); }
    // Counts the current-user lookups the store made; tests compare it to the number of checks
    // that should have reached the query layer.
    int lookups() const { return queries.log.count(QStringLiteral("currentUser")); }
    // Queues the answer to the next token request, carrying refresh token rt-1, which tests later
    // read back from storage.
    void answerTokenExchange() { peer.enqueue(tokenAnswer("rt-1")); }
    // Queues a 204 with no body as the answer to the next sign-out request.
    void answerLogout() { peer.enqueue({.status = 204, .reason = "No Content", .headers = {}, .body = {}}); }
};

} // namespace

class TestAuthStateStore : public QObject {
    Q_OBJECT
private slots:
    // A sign-in that succeeds from start to end: the listener is started, the browser is opened,
    // the code is exchanged, the user row is found, and the refresh token is saved.
    void loginEndToEnd()
    {
        StoreRig rig;
        rig.startStore();
        rig.answerTokenExchange();
        rig.queries.userLookup = CurrentUserLookup{kAda, false};
        await(rig.store->login());

        QCOMPARE(rig.state(), stateOf(true, kAda, false, {}));
        // The first state published during the attempt already shows loading, before the attempt
        // finishes.
        QCOMPARE(rig.states.first().isLoading, true);
        // The listener is waiting before the browser is sent to it.
        const auto awaitAt = rig.host.calls.indexOf("await_auth_code");
        QVERIFY(awaitAt >= 0 && awaitAt < rig.host.calls.indexOf("open_url"));
        QCOMPARE(rig.host.openedUrls.size(), 1);
        // The address opened carries the provider and a redirect back to the local listener.
        QVERIFY(rig.host.openedUrls.first().startsWith(rig.api->baseUrl() +
                                                       "/authorize?provider=google&redirect_to="));
        // The exchange sends the code the fake host's listener returned, together with a code
        // verifier.
        QVERIFY(rig.peer.requests().first().body.startsWith(
            "{\"auth_code\":\"code-from-browser\",\"code_verifier\":\""));
        QCOMPARE(rig.storedRefreshToken(), std::optional<QString>("rt-1"));
    }

    // The sign-out inside the sign-in does not keep the sign-in from reporting why it failed.
    void loginWithoutUserRowSignsOutWithItsMessage()
    {
        StoreRig rig;
        rig.startStore();
        rig.answerTokenExchange();
        rig.answerLogout();
        rig.queries.userLookup = CurrentUserLookup{std::nullopt, false};
        await(rig.store->login());

        // The store ends signed out, with no user and no loading, and keeps the no-access message.
        QCOMPARE(rig.state(), stateOf(false, {}, false, AuthStateStore::kNoAccess));
        QVERIFY(!rig.host.items.contains(SessionRig::kKey));
        QCOMPARE(rig.events.last(), QString("SIGNED_OUT"));
        // The sign-out reached the service with global scope, using the logout answer queued
        // above.
        QCOMPARE(rig.peer.requests().last().target, QByteArray("/auth/v1/logout?scope=global"));
        // The event only signed out; the attempt was still loading until it set its message.
        QCOMPARE(rig.states.at(rig.states.size() - 2), stateOf(false, {}, true, {}));
    }

    // Each row names where the sign-in fails, the message the store must end with, and whether the
    // stored session survives.
    void loginFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sessionKept");
        QTest::newRow("browser not opened") << "open_url"
                                            << "No application can open the address." << false;
        QTest::newRow("listener timed out") << "await_auth_code"
                                            << "sign-in timed out — try again" << false;
        QTest::newRow("exchange refused") << "exchange"
                                          << "invalid flow state, no valid flow state found" << false;
        QTest::newRow("keychain locked") << "keychain"
                                         << "The keychain is locked." << false;
        // Here the exchange succeeds but the lookup cannot reach the backend, so the new session
        // is kept and the store reports that it could not check.
        QTest::newRow("access could not be checked")
            << "unreachable" << AuthStateStore::kCouldNotCheck << true;
    }
    void loginFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, sessionKept);
        StoreRig rig;
        rig.startStore();
        // Waits for start-up to finish before any failure is injected.
        QTRY_VERIFY(rig.initialised());
        if (failure == "open_url")
            rig.host.openUrlRejection = message;
        else if (failure == "await_auth_code")
            rig.host.authCodeRejection = message;
        else if (failure == "keychain")
            rig.host.rejection = message;
        else if (failure == "exchange")
            rig.peer.enqueue(ScriptedHttpPeer::json(404, "{\"code\":\"flow_state_not_found\",\"msg\":\"" +
                                                             message.toUtf8() + "\"}"));
        // In every other row, the peer gets no token answer.
        if (failure == "unreachable") {
            rig.answerTokenExchange();
            rig.queries.userLookup = CurrentUserLookup{std::nullopt, true};
        }
        await(rig.store->login());
        // For every row the store ends signed out and not loading, with the row's message as its
        // error.
        QCOMPARE(rig.state(), stateOf(false, {}, false, message));
        QCOMPARE(rig.host.items.contains(SessionRig::kKey), sessionKept);
    }

    // Waiting for a browser that never comes back: Cancel ends the attempt without a message; a browser that
    // cannot be opened frees the listener too. Either way the next attempt runs.
    void cancelAndUnopenedBrowserFreeTheListener()
    {
        StoreRig rig;
        rig.startStore();
        QTRY_VERIFY(rig.initialised());
        // cancelLogin with no attempt waiting sends no cancel to the host.
        await(rig.store->cancelLogin()); // nothing waits: nothing to cancel
        QVERIFY(!rig.host.calls.contains("cancel_auth_code"));

        // With browserReturns false the listener keeps waiting, so the attempt stays pending until
        // it is cancelled.
        rig.host.browserReturns = false;
        // The task is kept rather than awaited so that cancelLogin can run while the attempt is
        // still waiting for the browser.
        QCoro::Task<void> attempt = rig.store->login();
        QTRY_VERIFY(rig.host.calls.contains("open_url"));
        QVERIFY(rig.state().isLoading);
        await(rig.store->cancelLogin());
        await(std::move(attempt));
        // A cancelled attempt ends with no error message.
        QCOMPARE(rig.state(), stateOf(false, {}, false, {}));

        // Clearing the call log lets the next check see only this attempt's listener calls.
        rig.host.calls.clear();
        rig.host.openUrlRejection = "No application can open the address.";
        await(rig.store->login());
        QCOMPARE(rig.state(), stateOf(false, {}, false, *rig.host.openUrlRejection));
        // The listener was started and then cancelled when the browser could not be opened.
        QCOMPARE(rig.host.calls.filter("auth_code"), QStringList({"await_auth_code", "cancel_auth_code"}));

        // A normal attempt after both cases still signs in.
        rig.host.openUrlRejection.reset();
        rig.host.browserReturns = true;
        rig.answerTokenExchange();
        rig.queries.userLookup = CurrentUserLookup{kAda, false};
        await(rig.store->login());
        QCOMPARE(rig.state(), stateOf(true, kAda, false, {}));
    }

    // Each row sets whether a session is stored, whether the user row exists, and whether the
    // lookup is unreachable, then gives the expected authentication, error and whether the stored
    // session remains.
    void checkAuth_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("row");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<bool>("sessionKept");
        const std::optional<QString> earlier = QStringLiteral("an earlier message");
        QTest::newRow("signed in") << true << true << false << true << std::optional<QString>() << true;
        QTest::newRow("lost access") << true << false << false << false
                                     << std::optional<QString>(AuthStateStore::kLostAccess) << false;
        // A lookup that failed says nothing about access: the session stays, and the screen says why.
        QTest::newRow("could not check") << true << false << true << false
                                         << std::optional<QString>(AuthStateStore::kCouldNotCheck) << true;
        // With no stored session nothing is looked up, and the earlier message set before the
        // check stays.
        QTest::newRow("no session") << false << false << false << false << earlier << false;
    }
    void checkAuth()
    {
        QFETCH(bool, stored);
        QFETCH(bool, row);
        QFETCH(bool, unreachable);
        QFETCH(bool, authenticated);
        QFETCH(std::optional<QString>, error);
        QFETCH(bool, sessionKept);
        StoreRig rig;
        if (stored)
            rig.storeSession(3600);
        // The lookup only runs when a session is stored, as the lookup count at the end confirms.
        rig.queries.userLookup =
            CurrentUserLookup{row ? std::optional<User>(kAda) : std::nullopt, unreachable};
        // Only used where the check signs out (the lost-access row); elsewhere the queued answer
        // is never consumed.
        rig.answerLogout();
        rig.startStore();
        // Sets an earlier message before the check: the rows that run a lookup replace it, and the
        // no-session row must keep it.
        rig.store->setState([](AuthState& s) { s.error = QStringLiteral("an earlier message"); });
        await(rig.store->checkAuth());
        QCOMPARE(rig.state(), stateOf(authenticated, authenticated ? std::optional<User>(kAda) : std::nullopt,
                                      false, error));
        QCOMPARE(rig.host.items.contains(SessionRig::kKey), sessionKept);
        QCOMPARE(rig.lookups(), stored ? 1 : 0);
        // Every check shows loading at some point, even the no-session check that runs no lookup.
        QVERIFY(std::any_of(rig.states.begin(), rig.states.end(),
                            [](const AuthState& s) { return s.isLoading; }));
    }

    // A kept session whose access could not be checked is checked again, quietly, until the backend answers;
    // nothing else is rechecked.
    void recheckRunsOnlyWhileAccessIsUnknown()
    {
        StoreRig rig;
        rig.storeSession(3600);
        rig.startStore();
        // Before any checkAuth has run, access is not unknown, so recheck does nothing.
        await(rig.store->recheck()); // nothing checked yet
        QCOMPARE(rig.lookups(), 0);

        rig.queries.userLookup = CurrentUserLookup{std::nullopt, true};
        await(rig.store->checkAuth());
        QCOMPARE(rig.state(), stateOf(false, {}, false, AuthStateStore::kCouldNotCheck));
        const qsizetype statesBefore = rig.states.size();
        await(rig.store->recheck());
        // One lookup from checkAuth and one from this recheck.
        QCOMPARE(rig.lookups(), 2);
        for (qsizetype i = statesBefore; i < rig.states.size(); ++i)
            QVERIFY(!rig.states.at(i).isLoading); // no spinner or waiting button for a quiet check

        rig.queries.userLookup = CurrentUserLookup{kAda, false};
        await(rig.store->recheck());
        // The recheck that reaches the backend signs the user in and clears the could-not-check
        // message.
        QCOMPARE(rig.state(), stateOf(true, kAda, false, {}));
        await(rig.store->recheck());
        // Access is now known, so the last recheck runs no lookup and the count stays at three.
        QCOMPARE(rig.lookups(), 3);
        QVERIFY(rig.peer.requests().isEmpty()); // never a sign-out
    }

    // The session could not be renewed (the network is down, its token expired): the same "could not check",
    // not a quiet sign-in screen.
    void checkAuthWhileTheSessionCannotBeRenewed()
    {
        StoreRig rig;
        rig.goOffline();
        // The stored token expired ten seconds ago, so start-up tries a refresh that keeps failing
        // while offline.
        rig.storeSession(-10);
        rig.startStore();
        rig.passOfflineRetryWaits();
        QTRY_VERIFY(rig.initialised());
        await(rig.store->checkAuth());
        QCOMPARE(rig.state(), stateOf(false, {}, false, AuthStateStore::kCouldNotCheck));
        QVERIFY(rig.host.items.contains(SessionRig::kKey));
        // The store got no session, so it never ran the user lookup.
        QCOMPARE(rig.lookups(), 0);
    }

    // A keychain failure during checkAuth is not thrown: the store resets to its default state.
    void checkAuthEndsSignedOutWhenTheKeychainFails()
    {
        StoreRig rig;
        rig.storeSession(3600);
        rig.startStore();
        QTRY_VERIFY(rig.initialised());
        rig.host.rejection = QStringLiteral("The keychain is locked.");
        await(rig.store->checkAuth());
        // The default state is not authenticated, has no user, is not loading and has no error.
        QCOMPARE(rig.state(), AuthState{});
    }

    void logoutClearsTheErrorButASignedOutEventDoesNot()
    {
        StoreRig rig;
        rig.storeSession(3600);
        rig.startStore();
        rig.store->setState([](AuthState& s) {
            s.isAuthenticated = true;
            s.user = kAda;
            s.error = QStringLiteral("kept");
        });
        rig.answerLogout();
        // Sign-out through the manager, not the store: the store sees only the SIGNED_OUT event.
        await(rig.manager->signOut()); // the session ended elsewhere
        // The event clears authentication and the user but leaves the error as it was.
        QCOMPARE(rig.state(), stateOf(false, {}, false, "kept"));

        await(rig.store->logout());
        // The store's own logout resets every field, including the error.
        QCOMPARE(rig.state(), AuthState{});
    }

    void logoutPassesKeychainFailuresOn()
    {
        StoreRig rig;
        rig.startStore();
        QTRY_VERIFY(rig.initialised());
        rig.store->setState([](AuthState& s) { s.error = QStringLiteral("kept"); });
        rig.host.rejection = QStringLiteral("The keychain is locked.");
        // The keychain failure reaches the caller, and the store's error is left as it was.
        QVERIFY_THROWS_EXCEPTION(HostCommandError, await(rig.store->logout()));
        QCOMPARE(rig.state().error, std::optional<QString>("kept"));
    }

    // The facade turns store changes into one signal per changed field and runs store calls from
    // its own slots.
    void facadeMirrorsTheStore()
    {
        StoreRig rig;
        rig.storeSession(3600);
        rig.queries.userLookup = CurrentUserLookup{kAda, false};
        rig.startStore();
        AuthStateFacade facade(*rig.store);
        QSignalSpy authenticated(&facade, &AuthStateFacade::isAuthenticatedChanged);
        QSignalSpy user(&facade, &AuthStateFacade::userChanged);
        QSignalSpy loading(&facade, &AuthStateFacade::isLoadingChanged);
        QSignalSpy error(&facade, &AuthStateFacade::errorChanged);
        QSignalSpy finished(&facade, &AuthStateFacade::checkAuthFinished);
        // Before any check, the facade reports an empty user and an empty error.
        QCOMPARE(facade.user(), UserGadget());
        QCOMPARE(facade.error(), QString());

        facade.checkAuth();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(facade.isAuthenticated(), true);
        QCOMPARE(facade.user().id(), QStringLiteral("u-1"));
        QCOMPARE(facade.user().name(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(facade.user().email(), QStringLiteral("ada@corvanta.com"));
        QCOMPARE(facade.isLoading(), false);
        QCOMPARE(authenticated.count(), 1);
        QCOMPARE(user.count(), 1);
        // Loading changes twice, on then off, while authentication and user change once each;
        // error never changes because it stays empty.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(error.count(), 0);

        rig.host.rejection = QStringLiteral("The keychain is locked.");
        facade.logout(); // the failure is dropped, not thrown
        // The logout has started once the host has been asked to read a stored item, and the
        // failed logout leaves the user signed in.
        QTRY_VERIFY(rig.host.calls.last().startsWith("get "));
        QCOMPARE(facade.isAuthenticated(), true);
        rig.host.rejection.reset();
        // A second logout with the keychain working and the sign-out answered signs the user out.
        rig.answerLogout();
        facade.logout();
        QTRY_COMPARE(facade.isAuthenticated(), false);
        QCOMPARE(facade.user(), UserGadget());
    }

    // Three cases for SessionUserSource::getUser: a stored session the service recognises, one
    // that cannot be checked while offline, and no session at all.
    void userSourceReportsTheServicesUser()
    {
        {
            SessionRig rig;
            rig.storeSession(3600);
            // The user id is taken from the service's answer to the user request.
            rig.peer.enqueue(ScriptedHttpPeer::json(200, R"({"id":"u-7","aud":"authenticated"})"));
            rig.start();
            SessionUserSource source(*rig.manager);
            const AuthUserLookup lookup = await(source.getUser());
            QCOMPARE(lookup.userId, std::optional<QString>("u-7"));
            QVERIFY(!lookup.couldNotCheck);
        }
        {
            SessionRig rig;
            rig.goOffline();
            rig.storeSession(3600);
            rig.start();
            SessionUserSource source(*rig.manager);
            const AuthUserLookup lookup = await(source.getUser());
            QVERIFY(!lookup.userId);
            // No user and couldNotCheck set: the stored session exists, but the service could not
            // be reached.
            QVERIFY(lookup.couldNotCheck);
        }
        {
            SessionRig rig; // no session at all: reached nothing, but nothing was unreachable either
            rig.start();
            SessionUserSource source(*rig.manager);
            const AuthUserLookup lookup = await(source.getUser());
            QVERIFY(!lookup.userId);
            QVERIFY(!lookup.couldNotCheck);
        }
    }
};

QTEST_GUILESS_MAIN(TestAuthStateStore)
#include "test_auth_state_store.moc"
