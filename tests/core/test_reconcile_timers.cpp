/*
 * Tests reconcileTimers, which merges the rows a timer call returned into the current entries and
 * keeps at most one running timer according to a KeptTimer mode. It also tests
 * timeEntryFromTimerRow, which turns a started timer row into a full entry. Entries and rows are
 * written as compact strings, parsed into values, reconciled, then printed back in the same form
 * for comparison. A per-entry check confirms that fields other than hours and timer survive.
 */
#include "ui/core/ReconcileTimers.h"
#include "ui/core/TimerRowEntry.h"

#include <QTest>

using namespace velmora;

namespace {

// Every running row and entry gets this same start, so the compact output only needs to say
// whether a timer runs.
const QString kStart = QStringLiteral("2026-12-16T09:00:00Z");

// "id hours" or "id hours run": compact rows for the tables below.
struct Compact {
    QString id;
    double hours;
    bool running;
};

Compact parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    // Each text needs at least two words; any third word, not only run, marks it as running.
    return {parts[0], parts[1].toDouble(), parts.size() > 2};
}

QList<TimeEntry> entries(const QStringList& texts)
{
    QList<TimeEntry> list;
    for (const QString& text : texts) {
        const Compact c = parse(text);
        TimeEntry e;
        e.id = c.id;
        e.hours = c.hours;
        e.description = "note of " + c.id;
        if (c.running)
            e.timerStartedAt = kStart;
        list.append(e);
    }
    return list;
}

QList<TimerRow> rows(const QStringList& texts)
{
    QList<TimerRow> list;
    for (const QString& text : texts) {
        const Compact c = parse(text);
        // The last field, the row's raw JSON columns, stays empty here; only the conversion test
        // below fills it.
        list.append(TimerRow{c.id, c.hours, c.running ? std::optional(kStart) : std::nullopt, {}});
    }
    return list;
}

// QString::number prints 1.5 as 1.5 and 2.0 as 2, matching how the input texts are written.
QStringList compact(const QList<TimeEntry>& list)
{
    QStringList texts;
    for (const TimeEntry& e : list)
        texts << e.id + " " + QString::number(e.hours) + (e.timerStartedAt ? " run" : "");
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(KeptTimer)

class TestReconcileTimers : public QObject {
    Q_OBJECT
private slots:
    void keepsAtMostOneTimer_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("returned");
        QTest::addColumn<KeptTimer>("kept");
        QTest::addColumn<QStringList>("after");
        // True in each row where the result drops a running timer that the returned rows either
        // still show running or do not mention at all.
        QTest::addColumn<bool>("staleCleared");

        QTest::newRow("backend names both")
            << QStringList{"a 1 run", "b 2", "c 3"} << QStringList{"a 1.5", "b 2 run"} << KeptTimer::Returned
            << QStringList{"a 1.5", "b 2 run", "c 3"} << false;
        // The returned running row takes over the timer, and the previously running entry, absent
        // from the reply, is stopped with a stale clear.
        QTest::newRow("backend names only the started one")
            << QStringList{"a 1 run", "b 2"} << QStringList{"b 2 run"} << KeptTimer::Returned
            << QStringList{"a 1", "b 2 run"} << true;
        QTest::newRow("stop clears everything") << QStringList{"a 1 run"} << QStringList{"a 1.25"}
                                                << KeptTimer::None << QStringList{"a 1.25"} << false;
        // In None mode with an empty reply, the old timer is stopped locally with its hours
        // unchanged and reported as stale.
        QTest::newRow("stop answered with nothing")
            << QStringList{"a 1 run"} << QStringList{} << KeptTimer::None << QStringList{"a 1"} << true;
        QTest::newRow("zero hours without timer removes")
            << QStringList{"a 0 run", "b 1"} << QStringList{"a 0"} << KeptTimer::None << QStringList{"b 1"}
            << false;
        QTest::newRow("zero hours while running stays")
            << QStringList{"a 1"} << QStringList{"a 0 run"} << KeptTimer::Returned << QStringList{"a 0 run"}
            << false;
        QTest::newRow("unknown row changes nothing") << QStringList{"a 1"} << QStringList{"x 0", "y 2"}
                                                     << KeptTimer::Returned << QStringList{"a 1"} << false;
        // With two running rows in the reply, only the first keeps its timer, and dropping the
        // second counts as a stale clear.
        QTest::newRow("first running row wins")
            << QStringList{"a 1", "b 2"} << QStringList{"a 1 run", "b 2 run"} << KeptTimer::Returned
            << QStringList{"a 1 run", "b 2"} << true;
        QTest::newRow("none mode ignores a returned timer")
            << QStringList{"a 1"} << QStringList{"a 1 run"} << KeptTimer::None << QStringList{"a 1"} << true;
    }
    void keepsAtMostOneTimer()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, returned);
        QFETCH(KeptTimer, kept);
        QFETCH(QStringList, after);
        QFETCH(bool, staleCleared);
        const ReconciledEntries result = reconcileTimers(entries(before), rows(returned), kept);
        QCOMPARE(compact(result.entries), after);
        QCOMPARE(result.staleCleared, staleCleared);
        for (const TimeEntry& e : result.entries)
            QCOMPARE(e.description, std::optional<QString>("note of " + e.id)); // other fields stay
    }

    void aStartedRowBecomesAnEntryWithThePickedProjectAndTask()
    {
        const Project project{"p7", "Website", std::nullopt, "active", true, Client{"c", "Acme", "#123456"},
                              {}};
        const Task task{"t3", "Design"};
        // Hours and start come from the row's typed fields; the rest comes from its JSON columns.
        TimerRow row{"42", 0.5, kStart,
                     QJsonObject{{"id", "42"},
                                 {"userId", "u1"},
                                 {"date", "2026-12-16T00:00:00"},
                                 {"description", QJsonValue::Null},
                                 {"createdAt", "2026-12-16T09:00:00Z"}}};
        const TimeEntry e = timeEntryFromTimerRow(row, project, task);
        QCOMPARE(e.id, QStringLiteral("42"));
        QCOMPARE(e.userId, QStringLiteral("u1"));
        QCOMPARE(e.projectId, QStringLiteral("p7")); // missing columns come from the picked project and task
        QCOMPARE(e.taskId, QStringLiteral("t3"));
        // The column's date-time is cut down to its date part.
        QCOMPARE(e.date, QStringLiteral("2026-12-16"));
        QCOMPARE(e.hours, 0.5);
        // A JSON null description becomes an empty optional, not an empty string.
        QVERIFY(!e.description);
        QCOMPARE(e.timerStartedAt, std::optional(kStart));
        QCOMPARE(e.project, project);
        QCOMPARE(e.task, task);

        // Numeric ids in the columns turn into their decimal text, and columns that are present
        // win over the picked project and task.
        row.columns = QJsonObject{{"projectId", 9}, {"taskId", 12}};
        const TimeEntry numeric = timeEntryFromTimerRow(row, project, task);
        QCOMPARE(numeric.projectId, QStringLiteral("9"));
        QCOMPARE(numeric.taskId, QStringLiteral("12"));
    }
};

QTEST_GUILESS_MAIN(TestReconcileTimers)
#include "test_reconcile_timers.moc"
