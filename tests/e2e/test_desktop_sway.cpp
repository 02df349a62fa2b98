// The program under Wayland as people run it: sway (headless, software rendering) with waybar's tray as the
// StatusNotifierItem host and XWayland beside it. A person's pointer through the compositor's virtual
// pointer, the popover read through the accessibility bus and found in sway's window tree, the bar's menu by
// sight. Screenshots (grim) of every step stay in build/tests/e2e/screens/sway/.
#include "DesktopJourney.h"
#include "Journey.h"
#include "SwayDesktop.h"

#include <QGuiApplication>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

constexpr QSize kScreen{1280, 800};

} // namespace

class TestDesktopSway : public QObject {
    Q_OBJECT

    std::optional<StandinEnvironment> m_environment;
    AtSpiClient m_atSpi;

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
        JOURNEY_STEP(journey, journey.start(desktop.clientEnvironment()));

        // waybar draws the icon with its running dot; the tool-tip says what runs.
        QPoint icon;
        JOURNEY_STEP(journey, journey.waitForIcon(desktop.bar(), icon));
        JOURNEY_STEP(journey, journey.seeTheRunningTimer(icon));

        // A left click opens the popover inside the screen, below the bar. sway places the windows of its
        // clients itself (it centres floating ones), so the popover cannot go next to the icon here.
        JOURNEY_STEP(journey, desktop.click(icon));
        JOURNEY_STEP(journey, journey.waitForPopover());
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
        JOURNEY_STEP(journey, desktop.click(QPoint(200, 500)));
        JOURNEY_STEP(journey, journey.waitForPopoverGone());
        journey.shoot(QStringLiteral("hidden-by-a-click-elsewhere"));

        JOURNEY_STEP(journey, journey.closeWithTheIconAndDoubleClickOpen(icon));
        JOURNEY_STEP(journey, journey.signOutAndQuitThroughTheMenu(icon));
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
