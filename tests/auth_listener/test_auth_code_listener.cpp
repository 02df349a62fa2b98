/*
 * Exercises AuthCodeListener end to end on real loopback ports. Each test starts await_auth_code,
 * plays the browser through LoopbackClient, then checks four things: the page sent back, the
 * resolved code or rejection text, how often and on which thread the popover ran, and whether the
 * port is still bound. Outcomes are captured as coroutine tasks and collected with QCoro::waitFor
 * or settle, which keep the event loop running while the listener works.
 */
#include "LoopbackClient.h"
#include "src/auth_listener/AuthCodeListener.h"
#include "src/auth_listener/RedirectAnswers.h"
#include "tests/keychain/CommandOutcome.h"
#include "tests/support/ListeningPorts.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;
using velmora::AuthCodeListener;
using velmora::testing::exchange;
using velmora::testing::exchangeUntilClosed;
using velmora::testing::freeLoopbackPort;
using velmora::testing::isListening;
using velmora::testing::settle;

namespace {

// Counts the popover requests and notes whether each came on the main thread.
struct PopoverProbe {
    // Each run of the callback adds one. Tests expect one call per delivered code and none for
    // errors, timeouts, cancels or destruction.
    int calls = 0;
    bool offMainThread = false;

    std::function<void()> callback()
    {
        // The lambda captures this, so the probe must outlive every listener holding the callback.
        return [this] {
            ++calls;
            // The flag only ever turns on, so a single call on any other thread fails the test.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offMainThread = true;
        };
    }
};

// A 10 ms poll and a 200 ms receive timeout keep each test to a fraction of a second.
AuthCodeListener::Options quickOptions(quint16 port)
{
    AuthCodeListener::Options options;
    options.port = port;
    options.deadline = 10s; // never reached by a passing test
    options.pollInterval = 10ms;
    options.receiveTimeout = 200ms;
    return options;
}

// A listener on a free port, waiting for the browser from the start.
struct WaitingListener {
    // Members initialise in declaration order. The port is picked first, and the probe exists
    // before the listener copies its callback and is destroyed after it. The wait starts last, so
    // a test body finds the listener already awaiting.
    const quint16 port = freeLoopbackPort();
    PopoverProbe popover;
    AuthCodeListener listener{popover.callback(), quickOptions(port)};
    QCoro::Task<velmora::testing::CommandOutcome<QString>> waiting =
        velmora::testing::captureOutcome(listener.await_auth_code());

    // Moves the task out, so outcome can be called only once per WaitingListener.
    velmora::testing::CommandOutcome<QString> outcome() { return QCoro::waitFor(std::move(waiting)); }
};

// The tail after this prefix is the system's text for the bind error. Most tests check only the
// prefix and that some tail follows.
const QString portTakenPrefix =
    QStringLiteral("a sign-in is already waiting in the browser, or port %1 is taken: ");

} // namespace

class TestAuthCodeListener : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the raw request, whether the sign-in resolves with a code, and the expected
    // code or rejection text. The rows show that a code beats an error, that error_description
    // beats error, and that values are percent-decoded with '+' left as it is.
    void redirects_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<QString>("text");

        QTest::newRow("code") << QByteArray(
                                     "GET /auth/callback?code=abc HTTP/1.1\r\nHost: localhost:1\r\n\r\n")
                              << true << "abc";
        QTest::newRow("decoded code")
            << QByteArray("GET /auth/callback?state=x&code=a%2Fb HTTP/1.1\r\n\r\n") << true << "a/b";
        QTest::newRow("plus kept") << QByteArray("GET /auth/callback?code=a+b HTTP/1.1\r\n\r\n") << true
                                   << "a+b";
        QTest::newRow("code wins over error")
            << QByteArray("GET /auth/callback?error=access_denied&code=abc HTTP/1.1\r\n\r\n") << true
            << "abc";
        QTest::newRow("description wins over error")
            << QByteArray("GET /auth/callback?error=access_denied&error_description=Denied%20by%20user "
                          "HTTP/1.1\r\n\r\n")
            << false << "Denied by user";
        QTest::newRow("error alone") << QByteArray("GET /auth/callback?error=access_denied HTTP/1.1\r\n\r\n")
                                     << false << "access_denied";
        // With no line ending at all, the request line still yields the code.
        QTest::newRow("request line only") << QByteArray("GET /?code=xyz HTTP/1.1") << true << "xyz";
    }
    void redirects()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, resolves);
        QFETCH(QString, text);
        WaitingListener signIn;
        const QByteArray answer = exchange(signIn.port, request);
        const auto outcome = signIn.outcome();

        // A failed redirect still gets a page, the failure one. The popover runs only when a code
        // arrives, and after either result the port is released.
        QCOMPARE(answer, resolves ? velmora::successAnswer() : velmora::failureAnswer());
        QCOMPARE(outcome.rejection.has_value(), !resolves);
        // On success the compared text is the code; on failure it is the rejection message.
        QCOMPARE(resolves ? outcome.value : *outcome.rejection, text);
        QCOMPARE(signIn.popover.calls, resolves ? 1 : 0);
        QVERIFY(!signIn.popover.offMainThread);
        QVERIFY(!isListening(signIn.port));
    }

    // A browser sends all its cookies for localhost with the redirect; 8 KB of them is no rarity. Whatever
    // the listener leaves unread, the browser must still get the whole page and a clean close, not a reset.
    void largeRequestsGetTheirPageAndACleanClose_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("page");
        // The cookie header alone is 8192 bytes, twice the 4096 bytes within which the listener
        // looks for the code (see the late-code row below).
        const QByteArray cookies = "Cookie: " + QByteArray(8192, 'c') + "\r\n";
        QTest::newRow("code") << "GET /auth/callback?code=abc HTTP/1.1\r\nHost: localhost\r\n" + cookies +
                                     "\r\n"
                              << velmora::successAnswer();
        QTest::newRow("error") << "GET /auth/callback?error=access_denied HTTP/1.1\r\n" + cookies + "\r\n"
                               << velmora::failureAnswer();
    }
    void largeRequestsGetTheirPageAndACleanClose()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, page);
        WaitingListener signIn;
        const velmora::testing::ClosedConnection closed = exchangeUntilClosed(signIn.port, request);
        // A rejection is expected exactly for the error row.
        QCOMPARE(signIn.outcome().rejection.has_value(), page == velmora::failureAnswer());

        QCOMPARE(closed.answer, page);
        // reset false means the browser side saw an orderly close, not ECONNRESET, even though
        // much of the request was never read.
        QVERIFY(!closed.reset);
    }

    // A favicon, a silent connection or a request cut before its code: answered 404, and the listener waits
    // on.
    void requestsWithoutAnswerKeepItWaiting_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n");
        // exchange sends nothing here and only reads, so the 404 must come without any request
        // bytes.
        QTest::newRow("silent connection") << QByteArray();
        QTest::newRow("no parameters we know") << QByteArray("GET /auth/callback?state=x HTTP/1.1\r\n\r\n");
        // 5000 padding bytes push code=late past the first 4096 bytes, so the request counts as
        // having no code.
        QTest::newRow("code beyond the first 4096 bytes")
            << "GET /auth/callback?pad=" + QByteArray(5000, 'a') + "&code=late HTTP/1.1\r\n\r\n";
    }
    void requestsWithoutAnswerKeepItWaiting()
    {
        QFETCH(QByteArray, request);
        const quint16 port = freeLoopbackPort();
        PopoverProbe popover;
        AuthCodeListener listener(popover.callback(), quickOptions(port));

        // Unlike WaitingListener, the wait starts in the test body; exchange waits for the port to
        // listen before connecting.
        auto waiting = velmora::testing::captureOutcome(listener.await_auth_code());
        const QByteArray answer = exchange(port, request);
        QCOMPARE(answer, QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
                                    "Content-Length: 0\r\nConnection: close\r\n\r\n"));
        // The listener is still bound after the 404 and the popover untouched. The same pending
        // wait then takes the next redirect.
        QVERIFY(isListening(port));
        QCOMPARE(popover.calls, 0);

        QCOMPARE(exchange(port, "GET /auth/callback?code=second HTTP/1.1\r\n\r\n"), velmora::successAnswer());
        const auto outcome = QCoro::waitFor(std::move(waiting));
        QVERIFY2(!outcome.rejection, qPrintable(outcome.rejection.value_or(QString())));
        QCOMPARE(outcome.value, QStringLiteral("second"));
        // One call in total: the 404 request added none.
        QCOMPARE(popover.calls, 1);
    }

    void anotherBindIsRefusedAndTheFirstGoesOn()
    {
        const quint16 port = freeLoopbackPort();
        PopoverProbe popover;
        AuthCodeListener listener(popover.callback(), quickOptions(port));

        auto first = velmora::testing::captureOutcome(listener.await_auth_code());
        // Waiting until the first attempt is bound makes the second call meet a port that is
        // already taken.
        QVERIFY(velmora::testing::waitUntilListening(port));
        // settle drives the second call to its rejection while the first stays pending.
        const auto second = settle(listener.await_auth_code());
        QVERIFY(second.rejection.has_value());
        QVERIFY2(second.rejection->startsWith(portTakenPrefix.arg(port)), qPrintable(*second.rejection));
        QVERIFY(second.rejection->size() > portTakenPrefix.arg(port).size());
        // Nor can a process that asks for port reuse slip in beside it and catch the code.
        QCOMPARE(velmora::testing::bindBesideError(port), EADDRINUSE);
        // The refused attempts leave the first listener bound, and its code still arrives
        // afterwards.
        QVERIFY(isListening(port));

        QCOMPARE(exchange(port, "GET /auth/callback?code=first HTTP/1.1\r\n\r\n"), velmora::successAnswer());
        QCOMPARE(QCoro::waitFor(std::move(first)).value, QStringLiteral("first"));
        QCOMPARE(popover.calls, 1);
    }

    void portTakenTextNamesTheDefaultPort()
    {
        QTcpServer holder;
        // Holding 14180 with a Qt server makes the listener, built without options, meet
        // EADDRINUSE. The test skips rather than fails when something else already holds the port.
        if (!holder.listen(QHostAddress::LocalHost, 14180))
            QSKIP("port 14180 is in use on this machine");
        PopoverProbe popover;
        AuthCodeListener listener(popover.callback());
        const auto outcome = settle(listener.await_auth_code());
        QVERIFY(outcome.rejection.has_value());
        // Here the full text is compared: the prefix for 14180 followed by the C library's message
        // for EADDRINUSE.
        QCOMPARE(*outcome.rejection,
                 QStringLiteral("a sign-in is already waiting in the browser, or port 14180 is taken: ") +
                     QString::fromStdString(std::generic_category().message(EADDRINUSE)));
        QCOMPARE(popover.calls, 0);
    }

    void noRedirectBeforeTheDeadlineTimesOut()
    {
        const quint16 port = freeLoopbackPort();
        PopoverProbe popover;
        AuthCodeListener::Options options = quickOptions(port);
        // Lowering the deadline from 10 s to 300 ms lets the timeout path run while the test stays
        // short.
        options.deadline = 300ms;
        AuthCodeListener listener(popover.callback(), options);

        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = settle(listener.await_auth_code());
        QCOMPARE(outcome.rejection,
                 std::optional<QString>(QStringLiteral("sign-in timed out \u2014 try again")));
        // The rejection must not come before the 300 ms deadline has passed.
        QVERIFY(elapsed.elapsed() >= 300);
        QCOMPARE(popover.calls, 0);
        QVERIFY(!isListening(port));
    }

    // The user gave up on the browser: the port is free when the cancel resolves, so the next attempt binds
    // at once and still gets its code; a cancel with nothing waiting resolves at once.
    void cancelFreesThePortForTheNextAttempt()
    {
        const quint16 port = freeLoopbackPort();
        PopoverProbe popover;
        AuthCodeListener::Options options = quickOptions(port);
        // With a 300 s deadline, only the cancel can end the first wait within the test.
        options.deadline = 300s;
        AuthCodeListener listener(popover.callback(), options);

        // A cancel with nothing waiting still resolves, and without a rejection.
        QVERIFY(!settle(listener.cancel_auth_code()).rejection);
        auto first = velmora::testing::captureOutcome(listener.await_auth_code());
        QVERIFY(velmora::testing::waitUntilListening(port));
        QVERIFY(!settle(listener.cancel_auth_code()).rejection);
        // The port is already unbound when the cancel resolves, before the first wait's own
        // rejection is collected.
        QVERIFY(!isListening(port));
        QCOMPARE(QCoro::waitFor(std::move(first)).rejection,
                 std::optional<QString>(QStringLiteral("sign-in was cancelled")));

        // Right after the cancel, a new wait rebinds the same port, and its redirect succeeds.
        auto second = velmora::testing::captureOutcome(listener.await_auth_code());
        QCOMPARE(exchange(port, "GET /auth/callback?code=again HTTP/1.1\r\n\r\n"), velmora::successAnswer());
        const auto outcome = QCoro::waitFor(std::move(second));
        QVERIFY2(!outcome.rejection, qPrintable(outcome.rejection.value_or(QString())));
        QCOMPARE(outcome.value, QStringLiteral("again"));
        // Only the second attempt's code reached the popover.
        QCOMPARE(popover.calls, 1);
    }

    // Quitting while a sign-in waits must neither hang until the deadline nor show the popover.
    void destroyingTheListenerEndsAWaitingSignIn()
    {
        const quint16 port = freeLoopbackPort();
        PopoverProbe popover;
        AuthCodeListener::Options options = quickOptions(port);
        options.deadline = 300s;
        // Held in a unique_ptr so it can be destroyed while a sign-in waits.
        auto listener = std::make_unique<AuthCodeListener>(popover.callback(), options);

        auto waiting = velmora::testing::captureOutcome(listener->await_auth_code());
        QVERIFY(velmora::testing::waitUntilListening(port));
        // Destruction frees the port at once and ends the pending task with a rejection whose text
        // is not checked.
        listener.reset();
        QVERIFY(!isListening(port));
        const auto outcome = QCoro::waitFor(std::move(waiting));
        QVERIFY(outcome.rejection.has_value());
        QCOMPARE(popover.calls, 0);
    }
};

// Runs with a QCoreApplication and no GUI; PopoverProbe compares against that application's
// thread.
QTEST_GUILESS_MAIN(TestAuthCodeListener)
#include "test_auth_code_listener.moc"
