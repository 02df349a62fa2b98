#include "TestPanel.h"

#include <QDBusVariant>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace velmora::testing;

namespace {

const QByteArray exitLine =
    QByteArrayLiteral("velmora: exit requested \xe2\x80\x94 the app is quitting, not just losing "
                      "its tray icon\n");
constexpr int quitMenuItem = 4;

// Every line the program wrote to standard error, Qt's own warnings included, is marked as the program's.
bool everyLineIsMarked(const QByteArray& errors)
{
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
        QTRY_VERIFY_WITH_TIMEOUT(!panel.registrations().isEmpty() || velmora.state() == QProcess::NotRunning,
                                 20'000);
        QVERIFY2(!panel.registrations().isEmpty(), velmora.readAllStandardError().constData());

        if (signalNumber == 0) {
            const QDBusMessage reply = panel.call(
                panel.registrations().first(), QStringLiteral("/MenuBar"),
                QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                {quitMenuItem, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        } else {
            QCOMPARE(::kill(static_cast<pid_t>(velmora.processId()), signalNumber), 0);
        }

        QTRY_COMPARE_WITH_TIMEOUT(velmora.state(), QProcess::NotRunning, 20'000);
        const QByteArray errors = velmora.readAllStandardError();
        QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmora.exitCode(), 0);
        QCOMPARE(errors.count(exitLine), 1);
        QVERIFY2(everyLineIsMarked(errors), errors.constData());
    }

    void withoutATrayStartUpEnds()
    {
        // No watcher on the bus, and no system tray on the offscreen platform.
        QProcess velmora;
        velmora.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        QVERIFY(velmora.waitForFinished(20'000));
        QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmora.exitCode(), 1);
        const QByteArray errors = velmora.readAllStandardError();
        const QList<QByteArray> lines = errors.split('\n');
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray& line) {
            return line.startsWith("velmora: could not start: this desktop has no tray");
        }));
        QVERIFY2(everyLineIsMarked(errors), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestExitRequests)
#include "test_exit_requests.moc"
