/*
 * Tests the projects and settings stores against an in-memory data access that records each
 * requested operation and holds it until the test answers or fails it. This lets the state between
 * request and reply be checked. Each test starts a fetch through run(), whose outcome reports
 * whether the fetch finished and whether it failed, settles the recorded call by hand, then reads
 * the store's state or what a subscriber saw. Project loads keep the last good list on failure;
 * settings reads fall back to the decimal format.
 */
#include "StoreTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/core/ProjectsStore.h"
#include "ui/core/SettingsStore.h"

#include <QTest>

using namespace velmora;
using velmora::testing::ManualClock;
using velmora::testing::MemoryDataAccess;
using velmora::testing::run;

namespace {

Project project(const QString& id)
{
    // Two calls with the same id build equal values, so expected lists can be rebuilt inline for
    // comparison.
    return Project{id, "Project " + id, std::nullopt, "active", false, Client{"c", "Client", "#999999"}, {}};
}

} // namespace

class TestProjectsSettingsStores : public QObject {
    Q_OBJECT
private slots:
    void startEmptyAndDecimal()
    {
        ManualClock clock;
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        const ProjectsStore projects(queries);
        const SettingsStore settings(queries);
        QVERIFY(projects.state().projects.isEmpty());
        QVERIFY(!projects.state().isLoading);
        QVERIFY(!projects.state().error);
        QCOMPARE(settings.state().timeFormat, QStringLiteral("decimal"));
        // Constructing either store issues no query; loading starts only with an explicit fetch.
        QVERIFY(queries.calls.isEmpty());
    }

    void aProjectLoadReplacesTheList()
    {
        ManualClock clock;
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        ProjectsStore store(queries);
        const auto outcome = run(store.fetchProjects());
        QCOMPARE(queries.last()->operation, QStringLiteral("projects"));
        // The fetch is still suspended on the unanswered call, so the store reports loading in
        // between.
        QVERIFY(store.state().isLoading);
        queries.last()->answer(QList<Project>{project("a"), project("b")});
        QVERIFY(outcome->finished);
        QCOMPARE(store.state().projects, (QList<Project>{project("a"), project("b")}));
        QVERIFY(!store.state().isLoading);
    }

    void aFailedProjectLoadKeepsTheList_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("mapped message") << "Could not load projects"
                                        << "Could not load projects";
        QTest::newRow("no message") << ""
                                    << "Failed to fetch projects";
    }
    void aFailedProjectLoadKeepsTheList()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ManualClock clock;
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        ProjectsStore store(queries);
        run(store.fetchProjects());
        queries.last()->answer(QList<Project>{project("a")});
        const auto failed = run(store.fetchProjects());
        queries.last()->fail(message);
        // The fetch itself completes without failure: the error lives only in the store's state,
        // and the previously loaded list stays in place.
        QVERIFY(failed->finished && !failed->failure);
        QCOMPARE(store.state().projects, QList<Project>{project("a")});
        QCOMPARE(store.state().error, std::optional(shown));
        QVERIFY(!store.state().isLoading);

        // A new fetch clears the old error as soon as it starts, before its call is answered.
        run(store.fetchProjects());
        QVERIFY(!store.state().error);
    }

    void overlappingProjectLoadsApplyEachAnswerAsItArrives()
    {
        ManualClock clock;
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        ProjectsStore store(queries);
        run(store.fetchProjects());
        run(store.fetchProjects());
        queries.calls[1]->answer(QList<Project>{project("new")});
        queries.calls[0]->answer(QList<Project>{project("old")});
        // Answers are applied in arrival order, not request order, so the older call answered last
        // overwrites the newer one's list.
        QCOMPARE(store.state().projects, QList<Project>{project("old")});
    }

    void theFormatIsWhatTheSettingsReadGives_data()
    {
        QTest::addColumn<QString>("answered");
        QTest::newRow("hours and minutes") << "hours_minutes";
        QTest::newRow("unknown value kept as it comes") << "weeks";
        // A missing row, two rows or an unreachable backend all read as the default.
        QTest::newRow("default") << "decimal";
    }
    void theFormatIsWhatTheSettingsReadGives()
    {
        QFETCH(QString, answered);
        ManualClock clock;
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        SettingsStore store(queries);
        QStringList seen;
        const auto sub = store.subscribe([&](const SettingsState& s, const auto&) { seen << s.timeFormat; });
        run(store.fetchSettings());
        // A first non-default answer makes the later default case observable as a change.
        queries.last()->answer(AppSettings{kHoursMinutesFormat});
        run(store.fetchSettings());
        QCOMPARE(queries.last()->operation, QStringLiteral("appSettings"));
        queries.last()->answer(AppSettings{answered});
        QCOMPARE(store.state().timeFormat, answered);
        // Exactly two notifications arrive, one per answer, so starting a settings fetch notifies
        // no subscriber.
        QCOMPARE(seen, (QStringList{kHoursMinutesFormat, answered}));
    }

    void aFailingSettingsReadFallsBackToDecimal()
    {
        ManualClock clock;
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        SettingsStore store(queries);
        run(store.fetchSettings());
        queries.last()->answer(AppSettings{kHoursMinutesFormat});
        const auto outcome = run(store.fetchSettings());
        queries.last()->fail("unreachable");
        QVERIFY(outcome->finished && !outcome->failure);
        // Unlike a failed project load, a failed read replaces the earlier value with the default
        // instead of keeping it, and the fetch still finishes without failure.
        QCOMPARE(store.state().timeFormat, QStringLiteral("decimal"));
    }
};

QTEST_GUILESS_MAIN(TestProjectsSettingsStores)
#include "test_projects_settings_stores.moc"
