#include "PopoverFixture.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The colours of the four 1 px edges of a picture, and of the pixels just inside them.
struct Edges {
    QList<QColor> outer;
    QList<QColor> inner;
};

Edges edgesOf(const QImage& image, QPoint at)
{
    const int w = image.width();
    const int h = image.height();
    return {{image.pixelColor(0, at.y()), image.pixelColor(w - 1, at.y()), image.pixelColor(at.x(), 0),
             image.pixelColor(at.x(), h - 1)},
            {image.pixelColor(1, at.y()), image.pixelColor(w - 2, at.y())}};
}

} // namespace

class TestPopoverEdge : public QObject {
    Q_OBJECT
private slots:
    void thePopoverHasAOnePixelBorderInBothLooks();
    void aProjectWithoutActiveTasksSaysSo();
};

void TestPopoverEdge::thePopoverHasAOnePixelBorderInBothLooks()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    const QPoint sample(190, 300); // inside the day view's empty area
    Edges light = edgesOf(f.scene.grab(), sample);
    for (const QColor& edge : light.outer)
        QCOMPARE(edge, QColor(0xd1, 0xd5, 0xdb));
    for (const QColor& inside : light.inner)
        QCOMPARE(inside, QColor(Qt::white));

    // Over the picker as well.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    QCOMPARE(edgesOf(f.scene.grab(), sample).outer.value(0), QColor(0xd1, 0xd5, 0xdb));
    f.scene.key(Qt::Key_Escape);

    f.setDark(true);
    QTest::qWait(200); // the day buttons' colour change, for the picture
    const Edges dark = edgesOf(f.scene.save(QStringLiteral("main_screen_border_dark")), sample);
    for (const QColor& edge : dark.outer)
        QCOMPARE(edge, QColor(0x4b, 0x55, 0x63));
    f.setDark(false);
    f.scene.save(QStringLiteral("main_screen_border_light"));
}

void TestPopoverEdge::aProjectWithoutActiveTasksSaysSo()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.projectList[2].tasks.clear(); // Website without active tasks
    QVERIFY(f.mountRoot());
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    QQuickItem* website = f.scene.find(QStringLiteral("project_Website"));
    QVERIFY(website);
    QCOMPARE(f.scene.find(QStringLiteral("projectSecondLine"), website)->property("text").toString(),
             QStringLiteral("Acme \u00b7 No tasks to choose"));
    QVERIFY(!website->isEnabled());
    f.scene.save(QStringLiteral("picker_project_without_tasks"));

    // Not a one-click choice, and no dead end: the click does nothing and the list stays.
    f.scene.click(website);
    QVERIFY(!f.scene.find(QStringLiteral("pickerBanner")));
    QVERIFY(f.scene.find(QStringLiteral("project_Support")));
    QVERIFY(f.queries.log.filter(QStringLiteral("startNewTimer")).isEmpty());
    QVERIFY(f.entriesStore.state().pendingRows.isEmpty());
    f.setDark(true);
    QTest::qWait(200); // colour changes, for the picture
    f.scene.save(QStringLiteral("picker_project_without_tasks_dark"));
}

QTEST_MAIN(TestPopoverEdge)
#include "test_popover_edge.moc"
