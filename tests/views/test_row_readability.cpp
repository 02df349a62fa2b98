/*
 * Checks how a day-view row shows a long project / task label, when its tooltip appears and in
 * which colours, and that rows under the note dialog or the picker ignore hover. One data-driven
 * case calls fitRowLabel directly. The others each build a PopoverFixture with an extra long-named
 * project, find items by object name, and compare properties or pixels of a window grab. Tooltips
 * run on real timers, so these cases wait with QTRY or a fixed pause instead of stepping time.
 */
#include "PopoverFixture.h"

#include "ui/views/RowLabelFit.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

Q_DECLARE_METATYPE(velmora::RowLabelWidths)

namespace {

const QColor kGrey900(0x11, 0x18, 0x27);
const QColor kGrey700(0x37, 0x41, 0x51);

// The visible tooltip's background, or null.
QQuickItem* shownToolTip(QuickScene& scene)
{
    return scene.find(QStringLiteral("hintToolTip"));
}

// Reads one pixel from a fresh window grab, horizontally centred on the item and 2 px below its
// top edge, in scene coordinates. The grab is taken on each call, so it shows any look change made
// just before.
QColor colourInside(QuickScene& scene, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, 2));
    return scene.grab().pixelColor(centre.toPoint());
}

// Longer than the tooltips' half-second delay, on their own (real) timers.
void waitPastTheDelay()
{
    QTest::qWait(800);
}

// Moves the pointer onto the item from outside it: a move to where the pointer already is (from an earlier
// test's window) is not delivered.
void pointAt(QuickScene& scene, QQuickItem* item)
{
    QTest::mouseMove(&scene.window(), QPoint(1, 1));
    scene.hover(item);
}

// Adds a fourth project whose long name forces the label fit to cut it. It has two tasks with one
// entry each on the same day, and only the Reporting entry carries a note, which the tooltip test
// looks for.
void seedLongNames(PopoverFixture& f)
{
    f.seedProjects();
    f.queries.projectList.append(Project{QStringLiteral("p-audit"),
                                         QStringLiteral("Audit Support Services for Northwind"),
                                         QStringLiteral("#0ea5e9"),
                                         QStringLiteral("active"),
                                         false,
                                         Client{QStringLiteral("client-3"), QStringLiteral("Northwind"), {}},
                                         {Task{QStringLiteral("t-field"), QStringLiteral("Fieldwork")},
                                          Task{QStringLiteral("t-report"), QStringLiteral("Reporting")}}});
    f.queries.addEntry(QStringLiteral("p-audit"), QStringLiteral("t-field"), QStringLiteral("2026-01-07"),
                       1.0);
    f.queries.addEntry(QStringLiteral("p-audit"), QStringLiteral("t-report"), QStringLiteral("2026-01-07"),
                       2.0, QStringLiteral("Quarterly figures"));
}

// Object names of the two new rows: "row_" followed by the project and task joined with " / ", the
// same text the full tooltip shows.
const QString kField = QStringLiteral("row_Audit Support Services for Northwind / Fieldwork");
const QString kReport = QStringLiteral("row_Audit Support Services for Northwind / Reporting");

} // namespace

// A row's label can be read, tooltips wait and follow the look, and nothing behind a dialog or the picker
// reacts to the pointer.
class TestRowReadability : public QObject {
    Q_OBJECT
private slots:
    void theProjectGivesWayBeforeTheTask_data();
    void theProjectGivesWayBeforeTheTask();
    void longLabelsKeepTheTaskVisible();
    void tooltipsWaitAndFollowTheLook();
    void nothingBehindAModalLayerReactsToThePointer();
};

void TestRowReadability::theProjectGivesWayBeforeTheTask_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("project");
    QTest::addColumn<double>("task");
    QTest::addColumn<RowLabelWidths>("expected");
    // Separator 10, project stub 48.
    QTest::newRow("everything fits") << 200.0 << 100.0 << 60.0 << RowLabelWidths{100, 60};
    // Worked example: 150 less the 10 separator less the whole 60 task leaves 80 for the project.
    // In the next row 100 would leave the project 30, under its 48 stub, so it stops at 48 and the
    // task gets 100 - 10 - 48 = 42. A project already narrower than the stub keeps its width, so
    // 60 - 10 - 30 leaves 20 for the task.
    QTest::newRow("the project is cut") << 150.0 << 100.0 << 60.0 << RowLabelWidths{80, 60};
    QTest::newRow("down to its stub, then the task") << 100.0 << 100.0 << 60.0 << RowLabelWidths{48, 42};
    QTest::newRow("a short project keeps its width") << 60.0 << 30.0 << 60.0 << RowLabelWidths{30, 20};
    QTest::newRow("no room at all") << 5.0 << 100.0 << 60.0 << RowLabelWidths{0, 0};
    QTest::newRow("negative room") << -4.0 << 100.0 << 60.0 << RowLabelWidths{0, 0};
}

void TestRowReadability::theProjectGivesWayBeforeTheTask()
{
    QFETCH(double, available);
    QFETCH(double, project);
    QFETCH(double, task);
    QFETCH(RowLabelWidths, expected);
    QCOMPARE(fitRowLabel(available, project, 10, task, 48), expected);
}

void TestRowReadability::longLabelsKeepTheTaskVisible()
{
    PopoverFixture f;
    seedLongNames(f);
    QVERIFY(f.mountRoot());
    for (const QString& name : {kField, kReport}) {
        QQuickItem* row = f.scene.find(name);
        QVERIFY(row);
        QQuickItem* label = f.scene.find(QStringLiteral("rowLabel"), row);
        QVERIFY(label);
        const QString shown = label->property("text").toString();
        // The fit shortens the text by putting an ellipsis inside the project part, so the Text
        // item itself must not report truncation. The section after the slash keeps its leading
        // space, so the label ends with " Fieldwork" or " Reporting".
        QVERIFY2(!label->property("truncated").toBool(), qPrintable(shown));
        QVERIFY2(shown.startsWith(u"Audit") && shown.contains(u'\u2026'), qPrintable(shown));
        QVERIFY2(shown.endsWith(name.section(u'/', 1)), qPrintable(shown));
        // The label takes the free width up to the note button.
        QQuickItem* text = f.scene.find(QStringLiteral("rowText"), row);
        auto* note =
            row->findChild<QQuickItem*>(QStringLiteral("noteButton")); // may be faint: found hidden too
        // The label's right edge may pass the text area by at most 1 px, and the text area must
        // end within 12 px of the note button's left edge.
        const qreal labelRight = label->mapToScene(QPointF(label->width(), 0)).x();
        QVERIFY(labelRight <= text->mapToScene(QPointF(text->width(), 0)).x() + 1);
        QVERIFY(text->mapToScene(QPointF(text->width(), 0)).x() + 12 >= note->mapToScene(QPointF(0, 0)).x());
    }
    // Hovered, the tooltip holds the whole label.
    pointAt(f.scene, f.scene.find(QStringLiteral("rowText"), f.scene.find(kField)));
    QTRY_VERIFY_WITH_TIMEOUT(shownToolTip(f.scene), 5000);
    QQuickItem* tip = shownToolTip(f.scene);
    // The tooltip holds the uncut label and the note action on two lines, searched among the
    // visible texts of the tooltip's parent.
    QVERIFY(visibleTexts(tip->parentItem())
                .contains(QStringLiteral("Audit Support Services for Northwind / Fieldwork\nAdd a note")));
    f.scene.save(QStringLiteral("day_view_long_labels"));
}

void TestRowReadability::tooltipsWaitAndFollowTheLook()
{
    PopoverFixture f;
    seedLongNames(f);
    QVERIFY(f.mountRoot());
    pointAt(f.scene, f.scene.find(QStringLiteral("rowText"), f.scene.find(kField)));
    QVERIFY(!shownToolTip(f.scene)); // not at once
    QTRY_VERIFY_WITH_TIMEOUT(shownToolTip(f.scene), 5000);
    QQuickItem* tip = shownToolTip(f.scene);
    QCOMPARE(colourInside(f.scene, tip), kGrey900);

    // Over the neighbouring row the tooltip waits again instead of jumping over at once.
    f.scene.hover(f.scene.find(QStringLiteral("rowText"), f.scene.find(kReport)));
    QVERIFY(!shownToolTip(f.scene));
    QTRY_VERIFY_WITH_TIMEOUT(shownToolTip(f.scene), 5000);
    tip = shownToolTip(f.scene);
    QVERIFY(visibleTexts(tip->parentItem()).join(u' ').contains(QStringLiteral("Quarterly figures")));
    f.scene.save(QStringLiteral("tooltip_light"));

    f.setDark(true);
    // No pause after the switch: the tooltip already shown must repaint in the dark colour.
    QCOMPARE(colourInside(f.scene, shownToolTip(f.scene)), kGrey700);
    f.scene.save(QStringLiteral("tooltip_dark"));
}

void TestRowReadability::nothingBehindAModalLayerReactsToThePointer()
{
    PopoverFixture f;
    seedLongNames(f);
    QVERIFY(f.mountRoot());
    // A point inside the second row's text, taken before any layer opens, so it marks where that
    // row lies underneath.
    const QPointF reportText =
        f.scene.find(QStringLiteral("rowText"), f.scene.find(kReport))->mapToScene(QPointF(20, 10));
    QQuickItem* reportRemove = f.scene.find(kReport)->findChild<QQuickItem*>(QStringLiteral("removeButton"));
    QVERIFY(reportRemove);

    // The note dialog of the first row; the pointer then rests where the second row lies under the layer.
    f.scene.click(f.scene.find(QStringLiteral("rowText"), f.scene.find(kField)));
    QVERIFY(f.scene.find(QStringLiteral("noteDialog")));
    QTest::mouseMove(&f.scene.window(), reportText.toPoint());
    f.scene.settle();
    waitPastTheDelay();
    QVERIFY(!shownToolTip(f.scene));
    // The remove button stays fully transparent, so the row did not take the hover that would show
    // it.
    QCOMPARE(reportRemove->opacity(), 0.0);
    f.scene.save(QStringLiteral("note_dialog_pointer_over_rows"));
    f.scene.key(Qt::Key_Escape);

    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    // A move elsewhere first, so the next move to the row point is a real change and gets
    // delivered.
    QTest::mouseMove(&f.scene.window(), QPoint(200, 500));
    QTest::mouseMove(&f.scene.window(), reportText.toPoint());
    f.scene.settle();
    waitPastTheDelay();
    QVERIFY(!shownToolTip(f.scene));
    QCOMPARE(reportRemove->opacity(), 0.0);
}

QTEST_MAIN(TestRowReadability)
#include "test_row_readability.moc"
