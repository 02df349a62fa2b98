#include "tests/support/FakeHost.h"
#include "ui/tray_sync/TraySessionSync.h"

#include <QTest>

using namespace velmora;
using velmora::testing::FakeHost;

namespace {

using Calls = QList<FakeHost::TrayCall>;
// These are the expected recorded calls. The title entry carries a null QVariant, meaning no
// title.
const FakeHost::TrayCall signedIn{QStringLiteral("set_tray_signed_in"), true};
const FakeHost::TrayCall signedOut{QStringLiteral("set_tray_signed_in"), false};
const FakeHost::TrayCall noTitle{QStringLiteral("set_tray_title"), QVariant()};

// Each test declares its sync after the fixture, so the sync is destroyed before the store and
// host it watches.
struct Fixture {
    Store<AuthState> auth;
    FakeHost host;
    int logouts = 0;
    bool keychainRefuses = false;

    // Signs out as the auth state store does: nobody is signed in afterwards.
    QCoro::Task<void> logout()
    {
        // The attempt is counted before the refusal check, so a refused sign-out still counts as
        // one.
        ++logouts;
        if (keychainRefuses)
            throw HostCommandError(QStringLiteral("keychain: access to the keychain was denied"));
        auth.setState([](AuthState& s) {
            s.isAuthenticated = false;
            s.user.reset();
        });
        co_return;
    }
    TraySessionSync::Logout logoutAction()
    {
        // The action captures this, so the Fixture must outlive any sync that holds it.
        return [this] {
            return logout();
        };
    }
    void signIn()
    {
        auth.setState([](AuthState& s) {
            s.isAuthenticated = true;
            s.user = User{QStringLiteral("u1"), QStringLiteral("Dana"), QStringLiteral("dana@corvanta.test")};
        });
    }
};

} // namespace

class TestTraySessionSync : public QObject {
    Q_OBJECT
private slots:
    void reportsSignedOutAtStartWithABlankTitle()
    {
        Fixture f;
        TraySessionSync sync(f.auth, f.logoutAction(), f.host);
        // Construction reports the current state at once: signed out, followed by a blank title.
        QCOMPARE(f.host.trayCalls, (Calls{signedOut, noTitle}));
    }

    void followsEveryChangeOfTheSignedInState()
    {
        Fixture f;
        TraySessionSync sync(f.auth, f.logoutAction(), f.host);
        // Drops the construction-time calls so that only the changes below are compared.
        f.host.trayCalls.clear();
        f.signIn();
        // This step must add nothing: the expected list has only three entries, one for signing in
        // and two for the sign-out that follows.
        f.auth.setState([](AuthState& s) { s.isLoading = true; }); // not a change of who is signed in
        // Clearing only isAuthenticated, with the user left set, still yields signed out and a
        // blank title.
        f.auth.setState([](AuthState& s) { s.isAuthenticated = false; });
        QCOMPARE(f.host.trayCalls, (Calls{signedIn, signedOut, noTitle}));
    }

    void theTraysSignOutSignsOutAlsoWhenNobodyIsSignedIn_data()
    {
        QTest::addColumn<bool>("signedInFirst");
        QTest::newRow("signed in") << true;
        QTest::newRow("nobody signed in") << false;
    }
    void theTraysSignOutSignsOutAlsoWhenNobodyIsSignedIn()
    {
        QFETCH(bool, signedInFirst);
        Fixture f;
        TraySessionSync sync(f.auth, f.logoutAction(), f.host);
        if (signedInFirst)
            f.signIn();
        f.host.trayCalls.clear();
        // The event triggers a logout even when nobody is signed in. Tray calls follow only from
        // an actual change of state, so the nobody-signed-in row expects none.
        f.host.emitEvent(QStringLiteral("tray://sign-out"));
        QCOMPARE(f.logouts, 1);
        QCOMPARE(f.auth.state().isAuthenticated, false);
        QCOMPARE(f.host.trayCalls, signedInFirst ? (Calls{signedOut, noTitle}) : Calls{});
    }

    void aRefusedSignOutOrTrayCommandChangesNothingElse()
    {
        Fixture f;
        f.host.refuseTrayCommands = true;
        TraySessionSync sync(f.auth, f.logoutAction(), f.host);
        // A refused signed-in command does not stop the title command that follows it.
        QCOMPARE(f.host.trayCalls, (Calls{signedOut, noTitle})); // the title is still sent after a refusal
        f.signIn();
        f.keychainRefuses = true;
        // The logout throws, so the sign-out is attempted once and the user stays signed in.
        f.host.emitEvent(QStringLiteral("tray://sign-out"));
        QCOMPARE(f.logouts, 1);
        QVERIFY(f.auth.state().isAuthenticated);
    }

    void stopsListeningWhenTornDown()
    {
        Fixture f;
        {
            TraySessionSync sync(f.auth, f.logoutAction(), f.host);
            // While alive, the sync holds exactly one host listener.
            QCOMPARE(f.host.listenerCount(), 1);
        }
        QCOMPARE(f.host.listenerCount(), 0);
        // Once the sync is gone, the event reaches no listener and no logout happens.
        f.host.emitEvent(QStringLiteral("tray://sign-out"));
        QCOMPARE(f.logouts, 0);
    }
};

QTEST_GUILESS_MAIN(TestTraySessionSync)
#include "test_tray_session_sync.moc"
