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

    // The panel's menu item by its label, through the accessibility tree of the panel's plugins.
    std::optional<AccessibleInfo> menuItem(const DesktopPanel& panel, const QString& label)
    {
        for (const qint64 plugin : panel.pluginProcesses()) {
            ApplicationDriver menu(m_atSpi, m_input);
            if (!menu.attach(plugin, 500).isEmpty())
                continue;
            if (auto item = menu.find(label))
                return item;
        }
        return std::nullopt;
    }

    QString waitForMenuItem(const DesktopPanel& panel, const QString& label,
                            std::optional<AccessibleInfo>& item)
    {
        for (int tries = 0; tries < 50; ++tries) {
            if ((item = menuItem(panel, label)))
                return {};
            QTest::qWait(200);
        }
        return QStringLiteral("the panel's menu shows no \"%1\"").arg(label);
    }

    PersonInput m_input;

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

        // A right click shows the panel's menu with the program's items; "Sign out" is there while signed in.
        DESKTOP_STEP(journey, m_hands.click(icon, 3));
        std::optional<AccessibleInfo> signOut;
        DESKTOP_STEP(journey, waitForMenuItem(panel, QStringLiteral("Sign out"), signOut));
        for (const char* label : {"Open Velmora", "Quit Velmora"})
            QVERIFY2(menuItem(panel, QString::fromUtf8(label)).has_value(), label);
        QVERIFY(has(signOut->states, AccessibleState::Sensitive));
        journey.shoot(QStringLiteral("menu-signed-in"));
        ApplicationDriver menu(m_atSpi, m_input);
        DESKTOP_STEP(journey, menu.clickOn(*signOut));

        // Signed out: the popover shows the sign-in screen, the icon goes back to the bare anchor.
        DESKTOP_STEP(journey, journey.screen().waitFor(QStringLiteral("Sign in with Google")));
        QTRY_COMPARE_WITH_TIMEOUT(journey.itemProperty("IconName").toString(),
                                  QStringLiteral("com.corvanta.velmora-symbolic"), 10'000);
        QCOMPARE(journey.toolTipBody(), QString());
        journey.shoot(QStringLiteral("signed-out"));

        DESKTOP_STEP(journey, m_hands.click(icon, 3));
        DESKTOP_STEP(journey, waitForMenuItem(panel, QStringLiteral("Sign out"), signOut));
        QTRY_VERIFY_WITH_TIMEOUT(
            !has(menuItem(panel, QStringLiteral("Sign out"))->states, AccessibleState::Sensitive), 5'000);
        journey.shoot(QStringLiteral("menu-signed-out"));
        std::optional<AccessibleInfo> quit;
        DESKTOP_STEP(journey, waitForMenuItem(panel, QStringLiteral("Quit Velmora"), quit));
        DESKTOP_STEP(journey, journey.quitAt(m_atSpi.extents(quit->ref).center()));
    }
};

int main(int argc, char** argv)
{
    return runOnOwnDisplay<TestDesktopXfce>(argc, argv);
}

#include "test_desktop_xfce.moc"
