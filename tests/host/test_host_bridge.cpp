/*
 * Drives HostBridge commands against working parts: a RecordingTray, a keychain, an auth-code
 * listener on a free loopback port and a browser stub that records the addresses it is given. The
 * fixture members are built in declaration order, so the tray, menu, popover and listener exist
 * before TrayState and the bridge that refer to them. Commands return QCoro tasks; most tests
 * block on them with QCoro::waitFor, while rejectionOf turns a HostCommandError into its text.
 * init resets only the browser stub, and the other members live for the whole run.
 */
#include "RecordingTray.h"

#include "src/auth_listener/AuthCodeListener.h"
#include "src/bridge/HostBridge.h"
#include "src/keychain/KeychainCommands.h"
#include "src/popover/PopoverWindow.h"
#include "tests/support/ListeningPorts.h"
#include "tests/support/ManualClock.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace velmora;
using namespace velmora::testing;

namespace {

// done turns true only once the task has settled either way; rejection stays empty on success.
struct Outcome {
    bool done = false;
    std::optional<QString> rejection;
};

template <typename T> QCoro::Task<void> settle(QCoro::Task<T> task, Outcome* outcome)
{
    try {
        co_await std::move(task);
    } catch (const HostCommandError& error) {
        outcome->rejection = error.text();
    }
    outcome->done = true;
}

// The command's rejection text, or nothing when it succeeded.
template <typename T> std::optional<QString> rejectionOf(QCoro::Task<T> task)
{
    Outcome outcome;
    // Kept in a local for the whole wait, so the settling task is not destroyed while outcome is
    // being watched.
    auto settling = settle(std::move(task), &outcome);
    // qWaitFor gives up after its default five seconds; the marker text then makes a success
    // comparison fail instead of passing.
    if (!QTest::qWaitFor([&] { return outcome.done; }))
        return QStringLiteral("(still running)");
    return outcome.rejection;
}

} // namespace

class TestHostBridge : public QObject {
    Q_OBJECT

    const quint16 port = freeLoopbackPort();
    ManualClock clock;
    PopoverWindow popover{clock};
    RecordingTray tray;
    TrayMenu menu{velmoraTrayMenuItems()};
    TrayState state{&tray, TrayMenuItemHandle(menu, QStringLiteral("sign-out"))};
    HostEvents events;
    KeychainCommands keychain{QStringLiteral("com.corvanta.velmora.test-host-bridge")};
    // The callback given to the listener; awaitAuthCodeShowsThePopoverWhereItWas expects the
    // popover shown at its old position after a code arrives.
    AuthCodeListener authCodes{[this] { popover.showAndFocusWithoutMoving(); },
                               AuthCodeListener::Options{port}};
    QList<QUrl> opened;
    bool browserStarts = true;
    HostBridge bridge{state,
                      events,
                      keychain,
                      authCodes,
                      SignInAddressAllowList(QStringLiteral("supabase.co")),
                      [this](const QUrl& address) {
                          opened.append(address);
                          return browserStarts;
                      }};

private slots:
    void init()
    {
        opened.clear();
        browserStarts = true;
    }

    void trayCommandsChangeTheTray()
    {
        QCoro::waitFor(
            bridge.set_tray_title(QStringLiteral("1:15"), QStringLiteral("Brand Refresh / Concept")));
        // Expected: the title is the total with a trailing space, and the running text puts the
        // description before the total.
        QCOMPARE(tray.title(), QStringLiteral("1:15 "));
        QCOMPARE(tray.running(), QStringLiteral("Brand Refresh / Concept — 1:15"));
        // What runs may be unknown: the total alone says that a timer runs.
        QCoro::waitFor(bridge.set_tray_title(QStringLiteral("1:15"), std::nullopt));
        QCOMPARE(tray.running(), QStringLiteral("1:15"));
        QCoro::waitFor(bridge.set_tray_signed_in(true));
        QVERIFY(menu.isEnabled(QStringLiteral("sign-out")));
        // Signing out in the menu leaves the title alone; only the title command clears it.
        QCoro::waitFor(bridge.set_tray_signed_in(false));
        QVERIFY(!menu.isEnabled(QStringLiteral("sign-out")));
        QCOMPARE(tray.title(), QStringLiteral("1:15 "));
        // A missing total clears both the title and the running text, even when a description is
        // given.
        QCoro::waitFor(bridge.set_tray_title(std::nullopt, QStringLiteral("Brand Refresh / Concept")));
        QCOMPARE(tray.title(), QString());
        QCOMPARE(tray.running(), QString());
    }

    void opensOnlyAllowedAddresses()
    {
        const QString allowed = QStringLiteral("http://localhost:54321/auth/v1/authorize?provider=google");
        QCOMPARE(rejectionOf(bridge.open_url(allowed)), std::nullopt);
        QCOMPARE(opened, QList<QUrl>{QUrl(allowed)});

        const auto refused =
            rejectionOf(bridge.open_url(QStringLiteral("http://localhost:54322/auth/v1/authorize?x=1")));
        QVERIFY(refused && !refused->isEmpty());
        QCOMPARE(opened.size(), 1);
    }

    void aBrowserThatDoesNotStartRejects()
    {
        // With the stub reporting failure, opening must reject with non-empty text.
        browserStarts = false;
        const auto rejection = rejectionOf(
            bridge.open_url(QStringLiteral("https://abc.supabase.co/auth/v1/authorize?provider=google")));
        QVERIFY(rejection && !rejection->isEmpty());
    }

    void listenersHearEventsUntilTheyUnsubscribe()
    {
        int heard = 0;
        Subscription subscription =
            bridge.listen(QStringLiteral("tray://sign-out"), [&](const QJsonValue&) { ++heard; });
        events.emitEvent(QStringLiteral("tray://sign-out"), QJsonValue::Null);
        events.emitEvent(QStringLiteral("tray://other"), QJsonValue::Null);
        QCOMPARE(heard, 1);
        // Resetting the subscription unsubscribes; the next emit must not reach the listener.
        subscription.reset();
        events.emitEvent(QStringLiteral("tray://sign-out"), QJsonValue::Null);
        QCOMPARE(heard, 1);
    }

    void keychainCommandsReachTheKeychain()
    {
        const QString key = QStringLiteral("bridge-item");
        QCoro::waitFor(bridge.keychain_set(key, QStringLiteral("value one")));
        QCOMPARE(QCoro::waitFor(bridge.keychain_get(key)),
                 std::optional<QString>(QStringLiteral("value one")));
        // Deleting afterwards means the following get must find nothing, and later runs start
        // without the key.
        QCoro::waitFor(bridge.keychain_delete(key));
        QCOMPARE(QCoro::waitFor(bridge.keychain_get(key)), std::optional<QString>());
    }

    void awaitAuthCodeShowsThePopoverWhereItWas()
    {
        // Set before the wait and compared after the code arrives, to show that showing the
        // popover does not move it.
        popover.window().setPosition(123, 45);
        QCoro::Task<QString> code = bridge.await_auth_code();
        QTcpSocket browser;
        // The listener starts on a worker thread; until it listens, connections are refused.
        const QDeadlineTimer deadline(10'000);
        // Each try waits up to 100 ms to connect, then pauses 20 ms; abort resets a refused socket
        // before the next attempt.
        while (browser.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            browser.abort();
            browser.connectToHost(QHostAddress::LocalHost, port);
            if (!browser.waitForConnected(100))
                QTest::qWait(20);
        }
        QCOMPARE(browser.state(), QAbstractSocket::ConnectedState);
        // A minimal HTTP request whose code query value, abc, is what the task must resolve to.
        browser.write("GET /auth/callback?code=abc HTTP/1.1\r\nHost: localhost\r\n\r\n");
        browser.flush();
        QCOMPARE(QCoro::waitFor(std::move(code)), QStringLiteral("abc"));
        QVERIFY(popover.isVisible());
        QCOMPARE(popover.window().position(), QPoint(123, 45));
    }

    void cancelAuthCodeEndsTheWaitingSignIn()
    {
        Outcome waiting;
        auto settling = settle(bridge.await_auth_code(), &waiting);
        // Watched in the kernel's table: a probe that binds could take the port from the listener.
        QVERIFY(waitUntilListening(port));
        QVERIFY(!waiting.done);
        // The cancel command itself must succeed; the end of the waiting sign-in is checked
        // separately.
        QCOMPARE(rejectionOf(bridge.cancel_auth_code()), std::nullopt);
        // Free to bind as soon as the cancel has answered, and the waiting sign-in ends as cancelled.
        QTcpServer nextAttempt;
        // Binding the port right after cancel shows the listener released it before the cancel
        // answered.
        QVERIFY(nextAttempt.listen(QHostAddress::LocalHost, port));
        QVERIFY(QTest::qWaitFor([&] { return waiting.done; }));
        QCOMPARE(waiting.rejection, std::optional<QString>(QStringLiteral("sign-in was cancelled")));
    }
};

QTEST_MAIN(TestHostBridge)
#include "test_host_bridge.moc"
