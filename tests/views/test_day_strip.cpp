#include "PopoverFixture.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

using namespace velmora::testing;

namespace {

const QColor kBlue50(0xef, 0xf6, 0xff);
const QColor kBlue500(0x3b, 0x82, 0xf6);
const QColor kGrey100(0xf3, 0xf4, 0xf6);

// A point of the button's fill that no text covers: its top-left corner area.
QPoint fillPoint(QQuickItem* button)
{
    return button->mapToScene(QPointF(3, 3)).toPoint();
}

// The colours drawn at `point` over the next quarter second, while the strip's transitions run.
QList<QColor> samplesDuringTransition(QuickScene& scene, QPoint point)
{
    QList<QColor> samples;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 250) {
        const QImage image = scene.window().grabWindow();
        samples << image.pixelColor(point * image.devicePixelRatio());
        QTest::qWait(8);
    }
    return samples;
}

// True when every sample is at least as light as `floor` in each channel (within rounding).
bool noneDarkerThan(const QList<QColor>& samples, const QColor& floor, QString* darkest)
{
    for (const QColor& c : samples)
        if (c.red() < floor.red() - 2 || c.green() < floor.green() - 2 || c.blue() < floor.blue() - 2) {
            *darkest = c.name();
            return false;
        }
    return true;
}

} // namespace

class TestDayStrip : public QObject {
    Q_OBJECT
private slots:
    void everyButtonFillsTheStrip();
    void fillsChangeWithoutAGreyFlash();
};

void TestDayStrip::everyButtonFillsTheStrip()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-05"),
                       7.5); // Monday has a total, Wednesday (selected) none
    QVERIFY(f.mountRoot());
    QQuickItem* strip = f.scene.find(QStringLiteral("dayStrip"));
    for (int day = 0; day < 7; ++day)
        QCOMPARE(f.scene.find(QStringLiteral("day%1").arg(day))->height(), strip->height() - 1);

    // The selected day's underline sits right on the strip's bottom border.
    const QImage screen = f.scene.save(QStringLiteral("day_strip_selected_without_total"));
    QQuickItem* wednesday = f.scene.find(QStringLiteral("day2"));
    const QPoint underline =
        wednesday->mapToScene(QPointF(wednesday->width() / 2, strip->height() - 2)).toPoint();
    QCOMPARE(screen.pixelColor(underline * screen.devicePixelRatio()), kBlue500);
    const QPoint fill = wednesday->mapToScene(QPointF(3, strip->height() - 4)).toPoint();
    QCOMPARE(screen.pixelColor(fill * screen.devicePixelRatio()), kBlue50);
}

void TestDayStrip::fillsChangeWithoutAGreyFlash()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    QQuickItem* wednesday = f.scene.find(QStringLiteral("day2"));
    QQuickItem* thursday = f.scene.find(QStringLiteral("day3"));
    QString darkest;

    // Hovering fades grey 100 in over white. The offscreen platform does not ask controls for hover effects,
    // as a desktop with a mouse does. The pointer first enters the window away from the strip.
    thursday->setProperty("hoverEnabled", true);
    QTest::mouseMove(&f.scene.window(), QPoint(190, 400));
    f.scene.settle();
    QTest::mouseMove(&f.scene.window(), thursday->mapToScene(QPointF(20, 40)).toPoint());
    QVERIFY(thursday->property("hovered").toBool());
    QVERIFY2(noneDarkerThan(samplesDuringTransition(f.scene, fillPoint(thursday)), kGrey100, &darkest),
             qPrintable(darkest));
    // A click turns the hover fill into the selection fill; the old selection fades out.
    QTest::mouseClick(&f.scene.window(), Qt::LeftButton, Qt::NoModifier,
                      thursday->mapToScene(QPointF(20, 40)).toPoint());
    const QPoint wednesdayFill = fillPoint(wednesday);
    const QPoint thursdayFill = fillPoint(thursday);
    QList<QColor> both;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 250) {
        const QImage image = f.scene.window().grabWindow();
        both << image.pixelColor(wednesdayFill * image.devicePixelRatio())
             << image.pixelColor(thursdayFill * image.devicePixelRatio());
        QTest::qWait(8);
    }
    const QColor floor(std::min(kGrey100.red(), kBlue50.red()), std::min(kGrey100.green(), kBlue50.green()),
                       std::min(kGrey100.blue(), kBlue50.blue()));
    QVERIFY2(noneDarkerThan(both, floor, &darkest), qPrintable(darkest));
    QCOMPARE(f.entriesStore.state().selectedDayIndex, 3);
    f.scene.save(QStringLiteral("day_strip_after_click"));
}

QTEST_MAIN(TestDayStrip)
#include "test_day_strip.moc"
