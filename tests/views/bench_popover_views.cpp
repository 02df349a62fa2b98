// Prints how long the popover's views take to appear and to draw a frame with the software renderer, and
// the process's resident memory after that. Run: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
// build/tests/views/bench_popover_views
#include "PopoverFixture.h"
#include "tests/support/ProcFigures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>

#include <cstdio>

using namespace velmora::testing;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const qint64 before = residentKiB();
    PopoverFixture f;
    f.seedProjects();
    for (int day = 0; day < 7; ++day)
        for (int i = 0; i < 4; ++i)
            f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                               QStringLiteral("2026-01-%1").arg(5 + day, 2, 10, QLatin1Char('0')), 1.5,
                               QStringLiteral("Note %1").arg(i));
    QElapsedTimer timer;
    timer.start();
    if (!f.mountRoot())
        return 1;
    const qint64 mountMs = timer.elapsed();

    constexpr int frames = 50;
    timer.restart();
    for (int i = 0; i < frames; ++i) {
        f.entries.selectDay(i % 7);
        f.scene.grab();
    }
    const double frameMs = double(timer.elapsed()) / frames;

    // To the next week (empty) and back (full), each load answered and drawn.
    constexpr int weekSwitches = 20;
    timer.restart();
    for (int i = 0; i < weekSwitches; ++i) {
        if (i % 2 == 0)
            f.entries.nextWeek();
        else
            f.entries.prevWeek();
        QCoreApplication::processEvents();
        f.scene.grab();
    }
    const double weekMs = double(timer.elapsed()) / weekSwitches;
    std::printf("renderer: %s\n",
                qgetenv("QT_QUICK_BACKEND").isEmpty() ? "default" : qgetenv("QT_QUICK_BACKEND").constData());
    std::printf("mount with a loaded week: %lld ms\n", static_cast<long long>(mountMs));
    std::printf("day change and frame: %.2f ms\n", frameMs);
    std::printf("week switch, loaded and drawn: %.2f ms\n", weekMs);
    std::printf("resident memory: %lld KiB (before the views: %lld KiB)\n",
                static_cast<long long>(residentKiB()), static_cast<long long>(before));
    return 0;
}
