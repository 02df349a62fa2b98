// The quick start of README.md as a newcomer makes it: a fresh clone of this checkout, `scripts/run.sh` on a
// desktop whose tray is a real panel (xfce4-panel) and whose browser, the one xdg-open starts, is Debian's
// Chromium; a click on the tray icon, "Sign in with Google", the demo account picked on the stand-in's page
// in that browser, the week in the popover; then `scripts/run.sh` again while Velmora runs. Screenshots and
// the output of both runs stay in build/tests/e2e/screens/quickstart/.
//
// The clone is of the committed state of the checkout. Its stand-in takes the fixed port the program signs
// in against (54321): scripts/test.sh runs this journey apart from the other tests and their stand-in.
#include "ApplicationDriver.h"
#include "DesktopPanel.h"
#include "HeadlessChromium.h"
#include "ProgramRig.h"
#include "WeekNames.h"
#include "XvfbDisplay.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kDemoEmail = QStringLiteral("demo@corvanta.test");
// Building the program and the stand-in from nothing takes minutes on a small machine.
constexpr int kFirstRunMs = 20 * 60'000;
constexpr int kSecondRunMs = 5 * 60'000;

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestQuickStart : public QObject {
    Q_OBJECT
public:
    explicit TestQuickStart(QString displayFailure) : m_displayFailure(std::move(displayFailure)) {}

private:
    QString m_displayFailure;
    QString m_screens = QStringLiteral(VELMORA_SCREENS_FOLDER "/quickstart");
    int m_shots = 0;
    QTemporaryDir m_scratch;
    QString m_clone;
    AtSpiClient m_atSpi;
    PersonInput m_input;
    QProcessEnvironment m_desktop;
    QProcess m_firstRun;
    std::unique_ptr<DesktopPanel> m_panel;
    std::unique_ptr<HeadlessChromium> m_browser;

    void shoot(const QString& step) { saveScreenshot(m_screens, m_shots, step); }

    QString runLog(int run) const { return QStringLiteral("%1/run-%2.log").arg(m_screens).arg(run); }

    void startRun(QProcess& run, int number)
    {
        run.setProcessEnvironment(m_desktop);
        run.setWorkingDirectory(m_clone);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setStandardOutputFile(runLog(number));
        run.start(QStringLiteral("scripts/run.sh"), {});
    }

    // A click on the program's icon, the only one in the panel's notification area.
    QString clickTrayIcon()
    {
        QRect area;
        if (QString failed = m_panel->waitForNotificationArea(area, ApplicationDriver::kStepTimeoutMs);
            !failed.isEmpty())
            return failed;
        return m_input.click(area.center());
    }

private slots:
    void initTestCase()
    {
        registerDBusTrayTypes();
        QVERIFY2(m_displayFailure.isEmpty(), qPrintable(m_displayFailure));
        QVERIFY(m_scratch.isValid());
        QDir(m_screens).removeRecursively();
        QVERIFY(QDir().mkpath(m_screens));
        const QString connected = m_atSpi.connect();
        QVERIFY2(connected.isEmpty(), qPrintable(connected));
        // A newcomer: nobody signed in on this computer yet.
        KeychainCommands keychain(kProgramService);
        await(keychain.remove(kProgramSessionKey));

        m_clone = m_scratch.filePath(QStringLiteral("velmora"));
        QProcess clone;
        clone.setProcessChannelMode(QProcess::MergedChannels);
        clone.start(QStringLiteral("git"), {QStringLiteral("clone"), QStringLiteral("--quiet"),
                                            QStringLiteral(VELMORA_SOURCE_FOLDER), m_clone});
        QVERIFY(clone.waitForFinished(120'000));
        QVERIFY2(clone.exitCode() == 0, clone.readAll().constData());
    }

    void cleanupTestCase()
    {
        if (m_firstRun.state() != QProcess::NotRunning) {
            m_firstRun.terminate();
            if (!m_firstRun.waitForFinished(20'000))
                m_firstRun.kill();
        }
        m_browser.reset();
        m_panel.reset();
        if (!m_clone.isEmpty() && QFile::exists(m_clone + QStringLiteral("/.devstack"))) {
            QProcess down;
            down.setProcessEnvironment(m_desktop);
            down.start(m_clone + QStringLiteral("/devstack/devstack"), {QStringLiteral("down")});
            down.waitForFinished(60'000);
        }
        KeychainCommands keychain(kProgramService);
        await(keychain.remove(kProgramSessionKey));
    }

    void quickStart()
    {
        // The newcomer's desktop: this display, the panel, the browser; their settings in folders of this
        // test.
        const QString configHome = m_scratch.filePath(QStringLiteral("config"));
        const QString dataHome = m_scratch.filePath(QStringLiteral("data"));
        m_panel = std::make_unique<DesktopPanel>(configHome);
        const QString panelFailure = m_panel->start();
        QVERIFY2(panelFailure.isEmpty(), qPrintable(panelFailure));
        m_browser = std::make_unique<HeadlessChromium>(configHome, dataHome,
                                                       m_scratch.filePath(QStringLiteral("browser-profile")));
        const QString installed = m_browser->install();
        QVERIFY2(installed.isEmpty(), qPrintable(installed));
        shoot(QStringLiteral("desktop"));

        constexpr quint16 standinPort = 54321;
        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::LocalHost, standinPort),
                 "port 54321 is taken: the quick start brings up its own stand-in there");
        probe.close();
        m_desktop = QProcessEnvironment::systemEnvironment();
        for (const char* testSetting :
             {"VELMORA_BUILD_DIR", "VELMORA_STANDIN_URL", "VELMORA_STANDIN_KEY", "VELMORA_STANDIN_PG",
              "VELMORA_STANDIN_DATA", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "BROWSER"})
            m_desktop.remove(QLatin1String(testSetting));
        m_desktop.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        m_desktop.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        // A compiler cache, where there is one, serves this clone as it serves the checkout.
        if (!QStandardPaths::findExecutable(QStringLiteral("ccache")).isEmpty() &&
            !m_desktop.contains(QStringLiteral("CMAKE_CXX_COMPILER_LAUNCHER"))) {
            m_desktop.insert(QStringLiteral("CMAKE_CXX_COMPILER_LAUNCHER"), QStringLiteral("ccache"));
            m_desktop.insert(QStringLiteral("CCACHE_BASEDIR"), m_scratch.path());
            m_desktop.insert(QStringLiteral("CCACHE_NOHASHDIR"), QStringLiteral("1"));
        }

        // The README's main command. It ends in the program, which stays.
        startRun(m_firstRun, 1);
        QVERIFY(m_firstRun.waitForStarted());
        QElapsedTimer firstRun;
        firstRun.start();
        QDeadlineTimer built(kFirstRunMs);
        while (watcherRegistrations().isEmpty() && m_firstRun.state() != QProcess::NotRunning &&
               !built.hasExpired())
            QTest::qWait(500);
        QVERIFY2(!watcherRegistrations().isEmpty(),
                 qPrintable(QStringLiteral("no tray icon after scripts/run.sh:\n") +
                            readFile(runLog(1)).right(4000)));
        // A figure, not a check: the machine's load decides it.
        qInfo("first scripts/run.sh until the icon was in the tray: %lld s", firstRun.elapsed() / 1000);
        const QString said = readFile(runLog(1));
        QVERIFY2(said.contains(QStringLiteral("Velmora is now in your desktop's tray")) &&
                     said.contains(kDemoEmail),
                 qPrintable(said.right(2000)));
        ApplicationDriver program(m_atSpi, m_input);
        // run.sh ends by becoming the program.
        const QString attached = program.attach(m_firstRun.processId(), 20'000);
        QVERIFY2(attached.isEmpty(), qPrintable(attached));
        shoot(QStringLiteral("icon-in-the-tray"));

        const auto step = [&](const QString& failure) {
            if (failure.isEmpty())
                return true;
            shoot(QStringLiteral("failed"));
            qWarning().noquote() << failure << "\nOn the screen:\n" << program.describe();
            return false;
        };
        QVERIFY(step(clickTrayIcon()));
        QVERIFY(step(program.waitFor(QStringLiteral("Sign in with Google"))));
        shoot(QStringLiteral("popover-sign-in"));
        QVERIFY(step(program.click(QStringLiteral("Sign in with Google"))));
        QVERIFY(step(program.waitFor(QStringLiteral("Complete sign-in in your browser"))));
        shoot(QStringLiteral("waiting-for-the-browser"));

        // The browser shows the stand-in's account chooser; the person picks the demo account there.
        const QString standin = QStringLiteral("http://127.0.0.1:%1/").arg(standinPort);
        const QString onPage =
            m_browser->attachToPage(standin + QStringLiteral("auth/v1/authorize?"), 60'000);
        QVERIFY2(onPage.isEmpty(), qPrintable(onPage));
        const QString demoAccount =
            QStringLiteral("[...document.querySelectorAll('button')].find(b => b.textContent.includes('%1'))")
                .arg(kDemoEmail);
        QVERIFY(step(m_browser->waitUntil(QStringLiteral("!!") + demoAccount,
                                          QStringLiteral("the demo account on the sign-in page"), 20'000)));
        QVERIFY(step(m_browser->screenshot(QStringLiteral("%1/%2-browser-choose-an-account.png")
                                               .arg(m_screens)
                                               .arg(++m_shots, 2, 10, QLatin1Char('0')))));
        QVERIFY(step(m_browser->click(demoAccount)));
        QVERIFY(step(m_browser->waitUntil(
            QStringLiteral(
                "['localhost', '127.0.0.1'].includes(location.hostname) && location.port === '14180' && "
                "document.readyState === 'complete' && document.body.innerText.includes('Signed in')"),
            QStringLiteral("the browser to land on Velmora's \"Signed in\" page"), 20'000)));
        QVERIFY(step(m_browser->screenshot(QStringLiteral("%1/%2-browser-signed-in.png")
                                               .arg(m_screens)
                                               .arg(++m_shots, 2, 10, QLatin1Char('0')))));

        // The week of the demo account in the popover: its Monday has the website work.
        const QDate today = QDate::currentDate();
        const QDate monday = mondayOf(today);
        QVERIFY(step(program.waitFor(QStringLiteral("Account"), 30'000)));
        QVERIFY(step(program.waitFor(weekLabel(monday))));
        QVERIFY(step(program.click(dayButtonName(monday))));
        QVERIFY(step(program.waitFor(QStringLiteral("Website Relaunch / Development"))));
        shoot(QStringLiteral("signed-in-week"));

        // The same command again while Velmora runs: it says so and leaves the running one be.
        QProcess secondRun;
        startRun(secondRun, 2);
        QVERIFY(secondRun.waitForFinished(kSecondRunMs));
        const QString again = readFile(runLog(2));
        QVERIFY2(secondRun.exitStatus() == QProcess::NormalExit && secondRun.exitCode() == 0,
                 qPrintable(again.right(2000)));
        QVERIFY2(again.contains(QStringLiteral("Velmora from this checkout already runs (pid %1)")
                                    .arg(m_firstRun.processId())),
                 qPrintable(again.right(2000)));
        QCOMPARE(m_firstRun.state(), QProcess::Running);
        QCOMPARE(watcherRegistrations().size(), 1);
        QVERIFY(step(program.waitFor(QStringLiteral("Website Relaunch / Development"))));
        shoot(QStringLiteral("after-the-second-run"));
    }
};

int main(int argc, char** argv)
{
    return runOnOwnDisplay<TestQuickStart>(argc, argv);
}

#include "test_quickstart.moc"
