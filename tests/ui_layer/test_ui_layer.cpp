/*
 * Tests UiLayer's startup and recovery using a fake host, a manual clock and, as the backend, a
 * ScriptedHttpPeer on a loopback port. One test checks that invalid backend settings make the
 * constructor throw std::invalid_argument with a given message before any host command is issued,
 * even with a stored session present. Another starts with nothing listening, sees the auth check
 * fail with kCouldNotCheck while the session is kept, then brings up a scripted backend on the
 * same port and expects the popover to sign the user in. The last test counts NetworkReturnWatch's
 * cameBack signals.
 */
#include "src/NetworkReturnWatch.h"
#include "src/UiLayer.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ListeningPorts.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "ui/session/AuthStateFacade.h"
#include "ui/session/SessionVault.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace velmora;
using namespace velmora::testing;

// Lets BackendSettings serve as a QTest data column.
Q_DECLARE_METATYPE(BackendSettings)

namespace {

// Builds a stored session whose expires_at is one hour after the manual clock's current time, so
// the session is not expired when read.
QString storedSession(const ManualClock& clock)
{
    return QStringLiteral(R"({"access_token":"at-1","token_type":"bearer","expires_in":3600,)"
                          R"("expires_at":%1,"refresh_token":"rt-1","user":{"id":"u-1"}})")
        .arg(clock.nowMs() / 1000 + 3600);
}

// Reads the auth object through the "auth" root property that UiLayer exposes to its views.
AuthStateFacade& authOf(UiLayer& ui)
{
    return *qobject_cast<AuthStateFacade*>(
        ui.rootProperties().value(QStringLiteral("auth")).value<QObject*>());
}

} // namespace

class TestUiLayer : public QObject {
    Q_OBJECT
private slots:
    // A build without usable backend settings stops before anything has started: nothing reads the
    // keychain, and no half-built part wakes up later in freed memory (which hung the program, tray and all).
    void refusesBadSettingsBeforeAnythingStarts_data()
    {
        QTest::addColumn<BackendSettings>("settings");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no key") << BackendSettings{"http://127.0.0.1:54321", ""}
                                << "The backend publishable key is not set.";
        QTest::newRow("no address") << BackendSettings{"", "sb_publishable_key"}
                                    << "The backend project URL is not set.";
        QTest::newRow("not HTTP") << BackendSettings{"ftp://127.0.0.1", "sb_publishable_key"}
                                  << "The backend project URL is not an HTTP or HTTPS address.";
    }
    void refusesBadSettingsBeforeAnythingStarts()
    {
        QFETCH(BackendSettings, settings);
        QFETCH(QString, reason);
        FakeHost host;
        ManualClock clock;
        // A session is stored under the address's key, so any read of it would show up in
        // host.calls.
        host.items.insert(SessionVault::keyFor(QUrl(settings.projectUrl)), storedSession(clock));
        QString refusal;
        try {
            UiLayer ui(host, clock, settings, true);
        } catch (const std::invalid_argument& error) {
            refusal = QString::fromUtf8(error.what());
        }
        QCOMPARE(refusal, reason);
        // The wait lets queued work run; none of it may call the host.
        QTest::qWait(50);
        QCOMPARE(host.calls, QStringList());
    }

    // Started while the backend could not be reached, with a stored session: the sign-in screen says why,
    // the session stays, and opening the popover once the backend answers shows the signed-in user.
    void signsInWhenTheBackendAnswersAfterAStartWithoutIt()
    {
        FakeHost host;
        ManualClock clock;
        // The port is free but nothing listens on it yet, so the first check cannot reach a
        // backend.
        const quint16 port = freeLoopbackPort();
        const QUrl address(QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QString key = SessionVault::keyFor(address);
        host.items.insert(key, storedSession(clock));
        UiLayer ui(host, clock, BackendSettings{address.toString(), "sb_publishable_key"}, false);
        AuthStateFacade& auth = authOf(ui);
        QSignalSpy checked(&auth, &AuthStateFacade::checkAuthFinished);
        auth.checkAuth();
        QTRY_COMPARE(checked.count(), 1);
        QCOMPARE(auth.isAuthenticated(), false);
        QCOMPARE(auth.error(), AuthStateStore::kCouldNotCheck);
        // A failed connection leaves the stored session in the keychain.
        QVERIFY(host.items.contains(key));

        ui.setPopoverVisible(true); // still nothing there: the message stays
        // The wait gives any check started by opening the popover time to fail.
        QTest::qWait(50);
        QCOMPARE(auth.error(), AuthStateStore::kCouldNotCheck);
        ui.setPopoverVisible(false);

        ScriptedHttpPeer backend;
        QVERIFY(backend.listen(port));
        // The handler answers the auth user lookup and the User table query; any other path gets
        // 200 with an empty JSON array.
        backend.setHandler([](const ScriptedHttpPeer::Request& request) {
            if (request.path() == "/auth/v1/user")
                return ScriptedHttpPeer::json(200, R"({"id":"u-1","email":"ada@corvanta.com"})");
            if (request.path() == "/rest/v1/User")
                return ScriptedHttpPeer::json(200,
                                              R"([{"id":"u-1","name":"Ada","email":"ada@corvanta.com"}])");
            return ScriptedHttpPeer::json(200, "[]");
        });
        // Opening the popover again, now with the backend up, leads to a successful sign-in.
        ui.setPopoverVisible(true);
        QTRY_VERIFY(auth.isAuthenticated());
        QCOMPARE(auth.user().name(), QStringLiteral("Ada"));
        QCOMPARE(auth.error(), QString());
        // No logout request may reach the backend during recovery.
        for (const auto& request : backend.requests())
            QVERIFY(!request.path().endsWith("/logout"));
        QVERIFY(host.items.contains(key));
        ui.setPopoverVisible(false);
    }

    void networkReturnIsToldOncePerReturn()
    {
        using R = QNetworkInformation::Reachability;
        NetworkReturnWatch watch;
        QSignalSpy back(&watch, &NetworkReturnWatch::cameBack);
        // A second Online in a row must not signal again; across these six readings exactly two
        // signals are expected.
        for (const R reachability : {R::Disconnected, R::Online, R::Online, R::Local, R::Site, R::Online})
            watch.follow(reachability);
        QCOMPARE(back.count(), 2);
    }
};

QTEST_MAIN(TestUiLayer)
#include "test_ui_layer.moc"
