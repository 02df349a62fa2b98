/*
 * Starts the built program as a child process with this test as its panel and asks it to exit in
 * each supported way: the tray menu's quit item over dbusmenu, or SIGTERM, SIGINT or SIGHUP. Each
 * exit must be normal with code 0, write the exit line exactly once and leave only marked lines on
 * standard error. A second test runs with no watcher: the program must stay up as a window, a
 * second launch must exit with 0 and leave the first running, and the missing tray is explained
 * once.
 */
#include "TestPanel.h"

#include <QDBusVariant>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace velmora::testing;

namespace {

// Matched as whole bytes with its trailing newline, so the count in the test finds exactly this
// line.
const QByteArray exitLine =
    QByteArrayLiteral("velmora: exit requested \xe2\x80\x94 the app is quitting, not just losing "
                      "its tray icon\n");
// The dbusmenu id that the Event call targets as the quit item.
constexpr int quitMenuItem = 4;

// Every line the program wrote to standard error, Qt's own warnings included, is marked as the program's.
bool everyLineIsMarked(const QByteArray& errors)
{
    // Splitting a text that ends in a newline leaves an empty last piece, which is why empty
    // pieces pass.
    const QList<QByteArray> lines = errors.split('\n');
    return std::all_of(lines.begin(), lines.end(),
                       [](const QByteArray& line) { return line.isEmpty() || line.startsWith("velmora: "); });
}

} // namespace

// The real program on the session bus, with this test as its desktop's panel.
class TestExitRequests : public QObject {
    Q_OBJECT
private slots:
    void everyRequestExitsWithOneLine_data()
    {
        QTest::addColumn<int>("signalNumber"); // 0: "Quit Velmora" in the tray menu
        QTest::newRow("Quit Velmora") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP (session ends)") << int(SIGHUP);
    }

    void everyRequestExitsWithOneLine()
    {
        QFETCH(int, signalNumber);
        TestPanel panel;
        QVERIFY(panel.startWatcher());

        QProcess velmora;
        velmora.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        QVERIFY(velmora.waitForStarted());
        // Waits for a registration or an early exit, whichever comes first, so a program that dies
        // at start-up fails at once with its standard error shown.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.registrations().isEmpty() || velmora.state() == QProcess::NotRunning,
                                 20'000);
        QVERIFY2(!panel.registrations().isEmpty(), velmora.readAllStandardError().constData());

        if (signalNumber == 0) {
            // The item's registered bus name is the service; Event's arguments are the item id,
            // the event type, a variant holding an empty string and a timestamp.
            const QDBusMessage reply = panel.call(
                panel.registrations().first(), QStringLiteral("/MenuBar"),
                QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                {quitMenuItem, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        } else {
            // processId is the child's pid; kill returns 0 when the signal was delivered.
            QCOMPARE(::kill(static_cast<pid_t>(velmora.processId()), signalNumber), 0);
        }

        QTRY_COMPARE_WITH_TIMEOUT(velmora.state(), QProcess::NotRunning, 20'000);
        const QByteArray errors = velmora.readAllStandardError();
        QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmora.exitCode(), 0);
        QCOMPARE(errors.count(exitLine), 1);
        QVERIFY2(everyLineIsMarked(errors), errors.constData());
    }

    void withoutATrayItKeepsRunningAsAWindow()
    {
        // No watcher on the bus, and no system tray on the offscreen platform.
        QProcess velmora;
        velmora.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        QVERIFY(velmora.waitForStarted());
        QByteArray errors;
        // Collects standard error until at least one complete line has arrived or the process has
        // ended; the program must still be running after that.
        QTRY_VERIFY_WITH_TIMEOUT((errors += velmora.readAllStandardError()).contains("\n") ||
                                     velmora.state() == QProcess::NotRunning,
                                 20'000);
        QVERIFY2(velmora.state() == QProcess::Running, errors.constData());

        // A second start shows the window again instead of starting another Velmora.
        QProcess second;
        second.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        // The second launch must finish by itself with code 0 while the first keeps running.
        QVERIFY(second.waitForFinished(20'000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(velmora.state(), QProcess::Running);

        QCOMPARE(::kill(static_cast<pid_t>(velmora.processId()), SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(velmora.state(), QProcess::NotRunning, 20'000);
        QCOMPARE(velmora.exitCode(), 0);
        // Appended to what was read during start-up, so the checks below see the whole of standard
        // error.
        errors += velmora.readAllStandardError();
        const QByteArray why =
            "velmora: this desktop has no tray (no StatusNotifierWatcher on the session bus and "
            "no system tray to embed an icon in): Velmora is a window in the taskbar instead\n";
        QVERIFY2(errors.contains(why), errors.constData());
        // Counting "no tray" makes sure the explanation is written only once.
        QCOMPARE(errors.count("no tray"), 1);
        QVERIFY2(everyLineIsMarked(errors), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestExitRequests)
#include "test_exit_requests.moc"
