#include "PopoverFixture.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora::testing;

namespace {

QString errorLineText(const QuickScene& scene)
{
    QQuickItem* line = scene.find(QStringLiteral("errorLine"));
    return line ? visibleTexts(line).join(u'\n') : QString();
}

qreal sceneY(QQuickItem* item)
{
    return item ? item->mapToScene(QPointF(0, 0)).y() : -1;
}

const QString kDesign = QStringLiteral("row_Website / Design");
const QString kBuild = QStringLiteral("row_Website / Build");

} // namespace

// What a person sees when the backend is away or refuses: which action was not saved, in words, on the day it
// concerns, steady until something succeeds, and without moving the rows under the pointer.
class TestDayViewFailures : public QObject {
    Q_OBJECT
private slots:
    void offlineActionsAreUndoneWithTheirOwnMessage();
    void theMessageStaysThroughAReloadAndGoesWithASuccess();
};

void TestDayViewFailures::offlineActionsAreUndoneWithTheirOwnMessage()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
    f.queries
        .addEntry(QStringLiteral("p-website"), QStringLiteral("t-build"), QStringLiteral("2026-01-07"), 2.0)
        .timerStartedAt = f.queries.timestamp(PopoverFixture::startMs() - 30 * 60'000);
    QVERIFY(f.mountRoot());
    QQuickItem* design = f.scene.find(kDesign);
    QVERIFY(design);
    const qreal designY = sceneY(design);
    f.queries.offline = true;

    // Stop: the timer still runs, and the line says so in a sentence.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Stop timer")));
    QVERIFY(f.scene.find(QStringLiteral("runningTime"), f.scene.find(kBuild)));
    QCOMPARE(errorLineText(f.scene), QStringLiteral("Can't reach Velmora \u2014 the timer was not stopped."));
    QCOMPARE(sceneY(f.scene.find(kDesign)), designY);
    f.scene.save(QStringLiteral("day_view_offline_stop"));

    // "+": the hours go back, with their own message.
    f.scene.click(f.scene.find(QStringLiteral("increaseHours"), f.scene.find(kDesign)));
    QCOMPARE(f.scene.find(QStringLiteral("hoursButton"), f.scene.find(kDesign))->property("text").toString(),
             QStringLiteral("1.00h"));
    QCOMPARE(errorLineText(f.scene), QStringLiteral("Can't reach Velmora \u2014 the hours were not saved."));
    QCOMPARE(sceneY(f.scene.find(kDesign)), designY);

    // An unsaved row of a past day stays unsaved, and that day's message is not shown on other days.
    f.scene.click(f.scene.find(QStringLiteral("day1")));
    QCOMPARE(errorLineText(f.scene), QString());
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Support")));
    f.scene.click(
        f.scene.find(QStringLiteral("increaseHours"), f.scene.find(QStringLiteral("row_Support / Calls"))));
    QCOMPARE(f.entriesStore.state().pendingRows.size(), 1);
    QCOMPARE(errorLineText(f.scene),
             QStringLiteral("Can't reach Velmora \u2014 the new entry was not saved."));
    f.scene.click(f.scene.find(QStringLiteral("day2")));
    QCOMPARE(errorLineText(f.scene), QString());
    f.scene.click(f.scene.find(QStringLiteral("day1")));
    QVERIFY(!errorLineText(f.scene).isEmpty());
    f.setDark(true);
    QTest::qWait(200); // the day buttons' colour change, for the picture
    f.scene.save(QStringLiteral("day_view_offline_new_entry_dark"));
}

void TestDayViewFailures::theMessageStaysThroughAReloadAndGoesWithASuccess()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
    QVERIFY(f.mountRoot());
    f.queries.offline = true;
    f.entries.fetchEntries();
    f.scene.settle();
    const QString away = QStringLiteral("Can't reach Velmora \u2014 the time shown may be out of date.");
    QCOMPARE(errorLineText(f.scene), away);
    QVERIFY(f.scene.find(kDesign));

    // Reloads while the backend is away do not blink the line.
    f.queries.answerDelayMs = 1000;
    f.entries.fetchEntries();
    f.scene.settle();
    QVERIFY(f.entriesStore.state().isLoading);
    QCOMPARE(errorLineText(f.scene), away);
    f.clock.advance(1000);
    f.scene.settle();
    QCOMPARE(errorLineText(f.scene), away);

    // A refusal the rules name keeps its own words.
    f.queries.offline = false;
    f.queries.answerDelayMs = 0;
    f.queries.failNext = QStringLiteral("Hours must be more than 0 and no more than 200.");
    f.scene.click(f.scene.find(QStringLiteral("increaseHours"), f.scene.find(kDesign)));
    QCOMPARE(errorLineText(f.scene), QStringLiteral("Hours must be more than 0 and no more than 200."));

    f.entries.fetchEntries();
    f.scene.settle();
    QCOMPARE(errorLineText(f.scene), QString());
}

QTEST_MAIN(TestDayViewFailures)
#include "test_day_view_failures.moc"
