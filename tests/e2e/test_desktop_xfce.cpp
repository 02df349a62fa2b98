// The program under XFCE as people run it: xfce4-panel's notification area (a real StatusNotifierItem host)
// and the xfwm4 window manager on a virtual X display, the panel along the top, the bottom and the left edge.
// A person's pointer through the X server's test input, the popover read through the accessibility bus, the
// panel's menu too. Screenshots of every step stay in build/tests/e2e/screens/xfce-<edge>/.
#include "DesktopJourney.h"
#include "DesktopPanel.h"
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

const QString kRunning = QStringLiteral("Internal / Administration \u2014 0.25");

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

    // A right click on the icon; the lines of the menu the panel then draws.
    QString openMenu(QPoint icon, QList<MenuLine>& lines)
    {
        const QImage before = m_hands.screen();
        if (QString failed = m_hands.click(icon, 3); !failed.isEmpty())
            return failed;
        QTest::qWait(1000);
        lines = menuLines(before, m_hands.screen(), QRect(icon - QPoint(24, 24), QSize(48, 48)));
        return lines.isEmpty() ? QStringLiteral("no menu appeared on a right click") : QString();
    }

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
        DESKTOP_STEP(journey, journey.start(environment));

        // The panel draws the icon with its running dot; the tool-tip says what runs.
        QRect area;
        QTRY_VERIFY_WITH_TIMEOUT(!(area = panel.notificationArea()).isEmpty(), 20'000);
        QPoint icon;
        DESKTOP_STEP(journey, journey.waitForIcon(area, icon));
        QTRY_COMPARE_WITH_TIMEOUT(journey.toolTipBody(), kRunning, 20'000);
        QCOMPARE(journey.itemProperty("IconName").toString(),
                 QStringLiteral("com.corvanta.velmora-running-symbolic"));
        DESKTOP_STEP(journey, m_hands.moveTo(icon));
        QTest::qWait(1500);
        journey.shoot(QStringLiteral("icon-and-tool-tip"));

        // A left click opens the popover against the panel, over the icon, inside the screen.
        DESKTOP_STEP(journey, m_hands.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopover());
        std::optional<QRect> frame;
        QTRY_VERIFY_WITH_TIMEOUT((frame = m_hands.popoverFrame()).has_value(), 10'000);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        DESKTOP_STEP(journey, checkPlacement(*frame, available, icon, edge));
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
        DESKTOP_STEP(journey, m_hands.click(otherCentre));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());
        journey.shoot(QStringLiteral("hidden-by-a-click-elsewhere"));
        other.hide();

        // A click on the icon meant to close it closes it, without a flicker or a re-opening.
        DESKTOP_STEP(journey, m_hands.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopover());
        QTest::qWait(800);
        DESKTOP_STEP(journey, m_hands.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());
        DESKTOP_STEP(journey, journey.staysHidden(1500));
        journey.shoot(QStringLiteral("closed-by-the-icon"));

        // A double click leaves it open.
        DESKTOP_STEP(journey, m_hands.click(icon, 1, 2));
        DESKTOP_STEP(journey, journey.waitForPopover());
        QTest::qWait(1500);
        QVERIFY2(m_hands.popoverFrame().has_value(), "a double click left the popover closed");
        journey.shoot(QStringLiteral("open-after-a-double-click"));
        DESKTOP_STEP(journey, m_hands.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());

        // A right click shows the panel's menu with the program's three items, "Sign out" enabled while
        // signed in; chosen, the popover turns to the sign-in screen and the icon to the bare anchor.
        QList<MenuLine> lines;
        DESKTOP_STEP(journey, openMenu(icon, lines));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).enabled && lines.at(1).enabled && lines.at(2).enabled, "an item is greyed out");
        journey.shoot(QStringLiteral("menu-signed-in"));
        DESKTOP_STEP(journey, m_hands.click(lines.at(1).where.center()));
        DESKTOP_STEP(journey, journey.screen().waitFor(QStringLiteral("Sign in with Google")));
        QTRY_COMPARE_WITH_TIMEOUT(journey.itemProperty("IconName").toString(),
                                  QStringLiteral("com.corvanta.velmora-symbolic"), 10'000);
        QCOMPARE(journey.toolTipBody(), QString());
        journey.shoot(QStringLiteral("signed-out"));
        DESKTOP_STEP(journey, m_hands.click(icon));
        DESKTOP_STEP(journey, journey.waitForPopoverGone());

        // Signed out, "Sign out" is greyed out; "Quit Velmora" ends the program.
        DESKTOP_STEP(journey, openMenu(icon, lines));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).enabled && !lines.at(1).enabled && lines.at(2).enabled,
                 "\"Sign out\" is not the only greyed-out item");
        journey.shoot(QStringLiteral("menu-signed-out"));
        DESKTOP_STEP(journey, journey.quitAt(lines.at(2).where.center()));
    }
};

int main(int argc, char** argv)
{
    return runOnOwnDisplay<TestDesktopXfce>(argc, argv);
}

#include "test_desktop_xfce.moc"
