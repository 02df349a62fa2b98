// Without any tray the popover is a small ordinary window in the taskbar whose title carries the running
// total; closing only hides it, showing restores it, and Ctrl+Q quits.
#include "src/popover/PopoverWindow.h"
#include "src/popover/TaskbarWindowTray.h"
#include "tests/support/ManualClock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::testing;

class TestTaskbarWindow : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs the text the tray would show, trailing space included, with the window title
    // that results.
    void titleCarriesTheTextOfTheTray_data()
    {
        QTest::addColumn<QString>("trayTitle");
        QTest::addColumn<QString>("windowTitle");
        // An empty tray text leaves the bare name as the title.
        QTest::newRow("nothing running") << ""
                                         << "Velmora";
        QTest::newRow("a running total, as the tray gets it") << "1:23 "
                                                              << "1:23 \u2014 Velmora";
        QTest::newRow("decimal hours") << "1.38 "
                                       << "1.38 \u2014 Velmora";
    }

    void titleCarriesTheTextOfTheTray()
    {
        QFETCH(QString, trayTitle);
        QFETCH(QString, windowTitle);
        ManualClock clock;
        PopoverWindow popover(clock);
        TaskbarWindowTray tray(popover, false);
        // Setting a title first makes each row prove that a new one replaces it, including a
        // change back to empty.
        tray.setTitle(QStringLiteral("0:01 "));
        tray.setTitle(trayTitle);
        QCOMPARE(tray.title(), trayTitle);
        QCOMPARE(popover.window().title(), windowTitle);
    }

    void anOrdinaryWindowThatCloseOnlyHides()
    {
        ManualClock clock;
        PopoverWindow popover(clock);
        popover.attachFocusLossHandler();
        // The second argument is false here, an ordinary start; startedAtLoginItWaitsMinimised
        // passes true.
        TaskbarWindowTray tray(popover, false);
        QWindow& window = popover.window();
        QVERIFY(popover.isTaskbarWindow());
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        // A plain top-level window, with no popup or tool type.
        QCOMPARE(window.flags() & Qt::WindowType_Mask, Qt::Window);
        QCOMPARE(window.title(), QStringLiteral("Velmora"));
        // The same size as the popover.
        QCOMPARE(window.size(), PopoverWindow::size);

        // close() returns false because the close is refused; the window is hidden but keeps its
        // native handle, so it can be shown again.
        QVERIFY(!window.close());
        QVERIFY(!window.isVisible());
        QVERIFY(window.handle());

        // A later start shows it again; --toggle hides and shows it.
        popover.showAtPointer(tray);
        QVERIFY(window.isVisible());
        // toggle gets a null point, since no tray click supplies one here.
        popover.toggle(tray, QPoint());
        QVERIFY(!window.isVisible());
        popover.toggle(tray, QPoint());
        QVERIFY(window.isVisible());
    }

    void startedAtLoginItWaitsMinimised()
    {
        ManualClock clock;
        PopoverWindow popover(clock);
        TaskbarWindowTray tray(popover, true);
        QWindow& window = popover.window();
        QVERIFY(window.isVisible());
        // A login start keeps the window visible but minimised, so it waits in the taskbar.
        QCOMPARE(window.windowState(), Qt::WindowMinimized);

        // --toggle on a minimised window brings it back rather than hiding it.
        popover.toggle(tray, QPoint());
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowState(), Qt::WindowNoState);
    }

    void controlQQuits()
    {
        ManualClock clock;
        PopoverWindow popover(clock);
        TaskbarWindowTray tray(popover, false);
        // The shortcut is sent once the event loop runs. If it does nothing, the 10-second timer
        // ends the loop with 1, so the test fails instead of hanging.
        QTimer::singleShot(
            0, &popover, [&popover] { QTest::keyClick(&popover.window(), Qt::Key_Q, Qt::ControlModifier); });
        QTimer::singleShot(10'000, &popover, [] { QCoreApplication::exit(1); });
        // Ctrl+Q must end the event loop with status 0.
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(TestTaskbarWindow)
#include "test_taskbar_window.moc"
