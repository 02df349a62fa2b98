/*
 * Checks the hours guidance in two ways. isUnreadableHoursInput is tested row by row against a
 * table of typed texts. Two scene tests drive the mounted popover through a PopoverFixture: they
 * seed projects and entries in its fake queries before mountRoot, then read both the scene items
 * and the stored entries. The hint test types into a row's hours field and expects rejected text
 * to leave the stored hours alone. The day test pushes a day's summed hours past 24 and checks the
 * mark and the total's colour.
 */
#include "PopoverFixture.h"

#include "ui/views/HoursGuidance.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

// Typed hours that cannot be used are answered with the forms that can; a day above 24 hours is marked.
class TestHoursGuidance : public QObject {
    Q_OBJECT
private slots:
    void unreadableInput_data();
    void unreadableInput();
    void unreadableTextShowsTheAcceptedForms();
    void aDayAbove24HoursIsMarked();
};

void TestHoursGuidance::unreadableInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unreadable");
    // Both decimal separators and the h:mm form are accepted, and so are zero and empty or blank
    // text, which count as readable rather than as errors; of these rows only letters and a
    // negative number are unreadable.
    QTest::newRow("decimal point") << "1.5" << false;
    QTest::newRow("decimal comma") << "1,5" << false;
    QTest::newRow("hours and minutes") << "1:30" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("empty: the field was cleared") << "" << false;
    QTest::newRow("blank") << "  " << false;
    QTest::newRow("letters") << "abc" << true;
    QTest::newRow("negative") << "-2" << true;
}

void TestHoursGuidance::unreadableInput()
{
    QFETCH(QString, text);
    QFETCH(bool, unreadable);
    QCOMPARE(isUnreadableHoursInput(text), unreadable);
}

void TestHoursGuidance::unreadableTextShowsTheAcceptedForms()
{
    PopoverFixture f;
    f.seedProjects();
    // The 1.5 hours seeded here is what a rejected input must leave in place.
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.5);
    QVERIFY(f.mountRoot());
    QQuickItem* row = f.scene.find(QStringLiteral("row_Website / Design"));
    f.scene.click(f.scene.find(QStringLiteral("hoursButton"), row));
    f.scene.typeText(QStringLiteral("abc"));
    f.scene.key(Qt::Key_Return);
    QVERIFY(visibleTexts(f.scene.window().contentItem()).contains(kHoursInputHint));
    // Return on unreadable text stores nothing: the entry keeps its seeded value.
    QCOMPARE(f.queries.entries[0].hours, 1.5);
    f.scene.save(QStringLiteral("hours_input_hint"));
    // It goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleTexts(f.scene.window().contentItem()).contains(kHoursInputHint), 5000);

    // Readable text says nothing.
    f.scene.click(f.scene.find(QStringLiteral("hoursButton"), row));
    f.scene.typeText(QStringLiteral("2"));
    f.scene.key(Qt::Key_Return);
    // The same entry now holds the typed value, so the readable text did reach the stored entry.
    QCOMPARE(f.queries.entries[0].hours, 2.0);
    QVERIFY(!visibleTexts(f.scene.window().contentItem()).contains(kHoursInputHint));
}

void TestHoursGuidance::aDayAbove24HoursIsMarked()
{
    PopoverFixture f;
    f.seedProjects();
    // Together with the second entry this makes 20 + 4 = 24 hours on one day, which must not count
    // as above 24.
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       20);
    f.queries.addEntry(QStringLiteral("p-support"), QStringLiteral("t-calls"), QStringLiteral("2026-01-07"),
                       4);
    QVERIFY(f.mountRoot());
    // At exactly 24 hours there is no mark and the total keeps its normal colour.
    QVERIFY(!f.scene.find(QStringLiteral("dayTooLong")));
    QCOMPARE(f.scene.find(QStringLiteral("dailyTotalValue"))->property("color").value<QColor>(),
             QColor(0x11, 0x18, 0x27));

    // One step up on the second row takes the day past 24 hours, which brings the mark and the
    // changed colour.
    f.scene.click(
        f.scene.find(QStringLiteral("increaseHours"), f.scene.find(QStringLiteral("row_Support / Calls"))));
    QQuickItem* mark = f.scene.find(QStringLiteral("dayTooLong"));
    QVERIFY(mark);
    QCOMPARE(mark->property("text").toString(), kDayTooLongMark);
    QCOMPARE(f.scene.find(QStringLiteral("dailyTotalValue"))->property("color").value<QColor>(),
             QColor(0xdc, 0x26, 0x26));
    f.scene.save(QStringLiteral("day_total_above_24h"));
    f.setDark(true);
    QTest::qWait(200); // the day buttons' colour change, for the picture
    f.scene.save(QStringLiteral("day_total_above_24h_dark"));
}

QTEST_MAIN(TestHoursGuidance)
#include "test_hours_guidance.moc"
