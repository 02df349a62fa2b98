// Prints how long a left click on the tray icon takes to put the popover's first frame on screen: from the
// panel's Activate call to the window's first rendered frame, over the real session bus.

#include "TestPanel.h"

#include "src/popover/PopoverWindow.h"
#include "src/tray/StatusNotifierItem.h"
#include "tests/support/ProcFigures.h"
#include "ui/foundation/QtClock.h"

#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace velmora;
using namespace velmora::testing;

// Benchmarks one path: the tray item's activation is wired to the popover toggle, then the panel
// clicks twenty times over its own bus connection and the test prints timing and memory figures
// instead of asserting limits.
class BenchPopoverActivation : public QObject {
    Q_OBJECT
private slots:
    void activateToFirstFrame()
    {
        QtClock clock;
        TrayMenu menu(velmoraTrayMenuItems());
        PopoverWindow popover(clock);
        QVERIFY(popover.mountRoot(QUrl(QStringLiteral("qrc:/velmora/host/qml/StartRoot.qml"))));
        TestPanel panel;
        QVERIFY(panel.startWatcher());
        // The item uses the shared session connection while the panel uses its own, so each
        // Activate call crosses the real bus between two connections.
        StatusNotifierItem item(QDBusConnection::sessionBus(), menu, QStringLiteral("Velmora Time Tracker"));
        connect(&item, &TrayIcon::activated, &popover, [&](QPoint point) { popover.toggle(item, point); });
        QTRY_VERIFY(!panel.registrations().isEmpty());

        int frames = 0;
        // Counts every swapped frame; reset at the start of each round, so after the settle wait
        // it holds the first frame plus any redraws.
        connect(&popover.window(), &QQuickWindow::frameSwapped, this, [&] { ++frames; });

        const qint64 firstRss = residentKiB();
        QList<double> firstFrameMs;
        int totalFrames = 0;
        for (int round = 0; round < 20; ++round) {
            frames = 0;
            QElapsedTimer elapsed;
            elapsed.start();
            auto message = QDBusMessage::createMethodCall(
                item.serviceName(), QStringLiteral("/StatusNotifierItem"),
                QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
            // Activate takes two integers as the clicked point; these are the coordinates the
            // panel reports.
            message << 400 << 10;
            // The reply is not awaited, so the timing ends at the first frame rather than at the
            // bus reply.
            panel.bus().asyncCall(message);
            QDeadlineTimer deadline(5000);
            // Polls in 1 ms event-loop slices so the frame is noticed within about a millisecond;
            // five seconds without one fails the round.
            while (frames == 0 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QVERIFY(frames > 0);
            firstFrameMs.append(elapsed.nsecsElapsed() / 1e6);
            // Let it settle, counting what it renders while nothing changes.
            QTest::qWait(200);
            totalFrames += frames;
            // Hidden directly so each round starts from a closed popover and the next Activate
            // opens it.
            popover.window().hide();
            QTest::qWait(20);
        }
        // Sorted so index size/2 is the median: with 20 samples that is index 10, the upper of the
        // two middle values, while first and last give min and max.
        std::sort(firstFrameMs.begin(), firstFrameMs.end());
        std::printf(
            "popover activation (%s renderer, platform %s): first frame after Activate: median %.2f ms, "
            "min %.2f ms, max %.2f ms over %lld clicks; %.1f frames rendered per opening\n",
            popover.window().rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                ? "software"
                : "hardware",
            qPrintable(QGuiApplication::platformName()), firstFrameMs.at(firstFrameMs.size() / 2),
            firstFrameMs.first(), firstFrameMs.last(), static_cast<long long>(firstFrameMs.size()),
            double(totalFrames) / firstFrameMs.size());
        std::printf("resident memory: %lld kB before the first opening, %lld kB after %lld openings\n",
                    static_cast<long long>(firstRss), static_cast<long long>(residentKiB()),
                    static_cast<long long>(firstFrameMs.size()));
    }
};

QTEST_MAIN(BenchPopoverActivation)
#include "bench_popover_activation.moc"
