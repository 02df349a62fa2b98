// The program under XFCE as people run it: xfce4-panel's notification area (a real StatusNotifierItem host)
// and the xfwm4 window manager on a virtual X display, the panel along the top, the bottom and the left edge.
// A person's pointer through the X server's test input, the popover read through the accessibility bus, the
// panel's menu too. Screenshots of every step stay in build/tests/e2e/screens/xfce-<edge>/.
#include "DesktopJourney.h"
#include "DesktopPanel.h"
#include "Journey.h"
#include "X11Hands.h"
#include "XvfbDisplay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Another application's window that a person can click on.
class OtherApplication : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x5a, 0x6e, 0x8c));
    }
};

} // namespace

class TestDesktopXfce : public QObject {
    Q_OBJECT
public:
    explicit TestDesktopXfce(QString displayFailure) : m_displayFailure(std::move(displayFailure)) {}

private:
    QString m_displayFailure;
    std::optional<StandinEnvironment> m_environment;
    AtSpiClient m_atSpi;
    X11Hands m_hands;

private slots:
    void initTestCase()
    {
        registerDBusTrayTypes();
        QVERIFY2(m_displayFailure.isEmpty(), qPrintable(m_displayFailure));
        m_environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(m_environment, QStringLiteral(VELMORA_PROJECT_URL));
        const QString connected = m_atSpi.connect();
        QVERIFY2(connected.isEmpty(), qPrintable(connected));
    }

    void panelAlongAnEdge_data()
    {
        QTest::addColumn<Qt::Edge>("edge");
        QTest::newRow("top") << Qt::TopEdge;
        QTest::newRow("bottom") << Qt::BottomEdge;
        QTest::newRow("left") << Qt::LeftEdge;
    }

    void panelAlongAnEdge()
    {
        QFETCH(Qt::Edge, edge);
        QTemporaryDir config;
        DesktopPanel panel(config.path(), edge, true);
        const QString started = panel.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        DesktopJourney journey(QStringLiteral("xfce-") + QString::fromLatin1(QTest::currentDataTag()),
                               *m_environment, m_atSpi, m_hands, QStringLiteral(VELMORA_SCREENS_FOLDER));
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        JOURNEY_STEP(journey, journey.start(environment));

        // The panel draws the icon with its running dot; the tool-tip says what runs.
        QRect area;
        JOURNEY_STEP(journey, panel.waitForNotificationArea(area, 45'000));
        QPoint icon;
        JOURNEY_STEP(journey, journey.waitForIcon(area, icon));
        JOURNEY_STEP(journey, journey.seeTheRunningTimer(icon));

        // A left click opens the popover against the panel, over the icon, inside the screen.
        JOURNEY_STEP(journey, m_hands.click(icon));
        JOURNEY_STEP(journey, journey.waitForPopover());
        std::optional<QRect> frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = m_hands.popoverFrame()).has_value(), 10'000);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        JOURNEY_STEP(journey, checkPlacement(*frame, available, icon, edge));
        journey.shoot(QStringLiteral("popover-open"));

        // A click on another application hides it.
        OtherApplication other;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint otherCentre = frame->center().x() < screen.center().x()
                                       ? QPoint(screen.right() - 250, screen.center().y())
                                       : QPoint(screen.left() + 250, screen.center().y());
        other.setGeometry(QRect(otherCentre - QPoint(150, 100), QSize(300, 200)));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        JOURNEY_STEP(journey, m_hands.click(otherCentre));
        JOURNEY_STEP(journey, journey.waitForPopoverGone());
        journey.shoot(QStringLiteral("hidden-by-a-click-elsewhere"));
        other.hide();

        JOURNEY_STEP(journey, journey.closeWithTheIconAndDoubleClickOpen(icon));
        JOURNEY_STEP(journey, journey.signOutAndQuitThroughTheMenu(icon));
    }
};

int main(int argc, char** argv)
{
    return runOnOwnDisplay<TestDesktopXfce>(argc, argv);
}

#include "test_desktop_xfce.moc"
