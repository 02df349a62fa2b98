// The program under Wayland as people run it: sway (headless, software rendering) with waybar's tray as the
// StatusNotifierItem host and XWayland beside it. A person's pointer through the compositor's virtual
// pointer, the popover read through the accessibility bus and found in sway's window tree, the bar's menu by
// sight. Screenshots (grim) of every step stay in build/tests/e2e/screens/sway/.
#include "DesktopJourney.h"
#include "SwayDesktop.h"

#include <QGuiApplication>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kRunning = QStringLiteral("Internal / Administration \u2014 0.25");
constexpr QSize kScreen{1280, 800};

} // namespace

class TestDesktopSway : public QObject {
    Q_OBJECT

    std::optional<StandinEnvironment> m_environment;
    AtSpiClient m_atSpi;

    QString openMenu(SwayDesktop& desktop, QPoint icon, QList<MenuLine>& lines)
    {
        const QImage before = desktop.screen();
        if (QString failed = desktop.click(icon, 3); !failed.isEmpty())
            return failed;
        QTest::qWait(1500);
        lines = menuLines(before, desktop.screen(), QRect(icon - QPoint(24, 24), QSize(48, 48)));
        return lines.isEmpty() ? QStringLiteral("no menu appeared on a right click") : QString();
    }

private slots:
    void initTestCase()
    {
        registerDBusTrayTypes();
        m_environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(m_environment, QStringLiteral(VELMORA_PROJECT_URL));
        const QString connected = m_atSpi.connect();
        QVERIFY2(connected.isEmpty(), qPrintable(connected));
    }

    void waybarOnSway()
    {
        SwayDesktop desktop;
        const QString started = desktop.start(kScreen.width(), kScreen.height());
        QVERIFY2(started.isEmpty(), qPrintable(started));
        DesktopJourney journey(QStringLiteral("sway"), *m_environment, m_atSpi, desktop,
                               QStringLiteral(VELMORA_SCREENS_FOLDER));
        DESKTOP_STEP(journey, journey.start(desktop.clientEnvironment()));

        // waybar draws the icon with its running dot; the tool-tip says what runs.
        QPoint icon;
        DESKTOP_STEP(journey, journey.waitForIcon(desktop.bar(), icon));
        QTRY_COMPARE_WITH_TIMEOUT(journey.toolTipBody(), kRunning, 20'000);
        QCOMPARE(journey.itemProperty("IconName").toString(),
                 QStringLiteral("com.corvanta.velmora-running-symbolic"));
        DESKTOP_STEP(journey, desktop.moveTo(icon));
        QTest::qWait(1500);
        journey.shoot(QStringLiteral("icon-and-tool-tip"));

        // A left click opens the popover inside the screen, below the bar. sway places the windows of its
        // clients itself (it centres floating ones), so the popover cannot go next to the icon here.
        DESKTOP_STEP(journey, desktop.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopover());
        std::optional<QRect> frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = desktop.popoverFrame()).has_value(), 10'000);
        QTest::qWait(500);
        frame = desktop.popoverFrame();
        journey.shoot(QStringLiteral("popover-open"));
        qInfo("popover at %d,%d %dx%d, icon at %d,%d", frame->x(), frame->y(), frame->width(),
              frame->height(), icon.x(), icon.y());
        const QRect belowTheBar(0, SwayDesktop::kBarHeight, kScreen.width(),
                                kScreen.height() - SwayDesktop::kBarHeight);
        QVERIFY2(frame && belowTheBar.contains(*frame), "the popover is not inside the screen below the bar");

        // A click on the desktop elsewhere hides it.
        DESKTOP_STEP(journey, desktop.click(QPoint(200, 500)));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());
        journey.shoot(QStringLiteral("hidden-by-a-click-elsewhere"));

        // A click on the icon meant to close it closes it, without a flicker or a re-opening.
        DESKTOP_STEP(journey, desktop.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopover());
        QTRY_VERIFY_WITH_TIMEOUT(desktop.popoverFrame().has_value(), 10'000);
        QTest::qWait(800);
        DESKTOP_STEP(journey, desktop.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());
        DESKTOP_STEP(journey, journey.staysHidden(1500));
        journey.shoot(QStringLiteral("closed-by-the-icon"));

        // A double click leaves it open.
        DESKTOP_STEP(journey, desktop.click(icon, 1, 2));
        QTRY_VERIFY_WITH_TIMEOUT(desktop.popoverFrame().has_value(), 10'000);
        QTest::qWait(1500);
        QVERIFY2(desktop.popoverFrame().has_value(), "a double click left the popover closed");
        journey.shoot(QStringLiteral("open-after-a-double-click"));
        DESKTOP_STEP(journey, desktop.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());

        // A right click shows the bar's menu with the program's three items, "Sign out" enabled while signed
        // in; chosen, the popover turns to the sign-in screen and the icon to the bare anchor.
        QList<MenuLine> lines;
        DESKTOP_STEP(journey, openMenu(desktop, icon, lines));
        journey.shoot(QStringLiteral("menu-signed-in"));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).enabled && lines.at(1).enabled && lines.at(2).enabled, "an item is greyed out");
        DESKTOP_STEP(journey, desktop.click(lines.at(1).where.center()));
        DESKTOP_STEP(journey, journey.screen().waitFor(QStringLiteral("Sign in with Google")));
        QTRY_COMPARE_WITH_TIMEOUT(journey.itemProperty("IconName").toString(),
                                  QStringLiteral("com.corvanta.velmora-symbolic"), 10'000);
        QCOMPARE(journey.toolTipBody(), QString());
        journey.shoot(QStringLiteral("signed-out"));
        DESKTOP_STEP(journey, desktop.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());

        DESKTOP_STEP(journey, openMenu(desktop, icon, lines));
        journey.shoot(QStringLiteral("menu-signed-out"));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).enabled && !lines.at(1).enabled && lines.at(2).enabled,
                 "\"Sign out\" is not the only greyed-out item");
        DESKTOP_STEP(journey, journey.quitAt(lines.at(2).where.center()));
    }
};

int main(int argc, char** argv)
{
    // The test's own application needs no display: the desktop is sway's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    TestDesktopSway test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_sway.moc"
