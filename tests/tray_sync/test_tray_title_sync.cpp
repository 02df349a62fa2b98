/*
 * Tests TrayTitleSync, which sends the running time entry's total, and its project and task label,
 * as the tray title. The fixture wires one ManualClock into MemoryDataAccess, a TimeEntriesStore
 * and a SettingsStore. load and setFormat start a fetch and then answer its most recent pending
 * query by hand, so each store change happens at a known point. Tests advance the clock to produce
 * minute ticks and compare the title calls that FakeHost recorded.
 */
#include "tests/support/FakeHost.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/tray_sync/TrayTitleSync.h"

#include <QDateTime>
#include <QTest>

using namespace velmora;
using velmora::testing::FakeHost;
using velmora::testing::ManualClock;
using velmora::testing::MemoryDataAccess;

namespace {

// Tuesday 15 December 2026, 10:00 local time.
const qint64 kNow = QDateTime(QDate(2026, 12, 15), QTime(10, 0)).toMSecsSinceEpoch();

// Formats timer start stamps as UTC ISO strings with milliseconds.
QString isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Every entry falls on kNow's date. hours is the total stored before any running time is added.
TimeEntry entry(const QString& id, double hours, std::optional<QString> timerStartedAt = std::nullopt)
{
    TimeEntry e;
    e.id = id;
    e.date = QStringLiteral("2026-12-15");
    e.hours = hours;
    e.timerStartedAt = std::move(timerStartedAt);
    return e;
}

struct Fixture {
    ManualClock clock{kNow};
    MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
    // The user provider always returns a user, so every fetch goes on to query time entries.
    TimeEntriesStore entries{queries, [] { return std::optional<QString>(QStringLiteral("user-1")); }, clock};
    SettingsStore settings{queries};
    FakeHost host;

    void load(const QList<TimeEntry>& loaded)
    {
        // The fetch is left pending; answering its recorded query on the next line delivers the
        // entries.
        [[maybe_unused]] auto task = entries.fetchEntries();
        // last() picks the newest timeEntries call, so repeated loads each answer their own fetch.
        queries.callsOf(QStringLiteral("timeEntries")).last()->answer(loaded);
    }
    void setFormat(const QString& format)
    {
        [[maybe_unused]] auto task = settings.fetchSettings();
        queries.callsOf(QStringLiteral("appSettings")).last()->answer(AppSettings{format});
    }
    QList<FakeHost::TrayCall> titles() const { return host.trayCalls; }
};

FakeHost::TrayCall title(const char* text)
{
    return {QStringLiteral("set_tray_title"), QString::fromUtf8(text)};
}
FakeHost::TrayCall noTitle()
{
    return {QStringLiteral("set_tray_title"), QVariant()};
}

} // namespace

class TestTrayTitleSync : public QObject {
    Q_OBJECT
private slots:
    void sendsNothingWithoutARunningEntry()
    {
        Fixture f;
        TrayTitleSync sync(f.entries, f.settings, f.host);
        f.load({entry("a", 1.5), entry("b", 2)});
        // Two minutes pass with no running entry, and still nothing is sent.
        f.clock.advance(120'000);
        QVERIFY(f.titles().isEmpty());
    }

    void followsTheRunningTotalMinuteByMinute_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("at59s");
        QTest::addColumn<QString>("aMinuteLater");
        // The running entry starts at 0 hours and began 59 s ago, which is 0 whole minutes, giving
        // "0.00" or "0:00". A minute later 119 s have run, which is 1 minute: 1/60 h shows as
        // "0.02" or "0:01". The idle entry's 3 hours never appear in the title.
        QTest::newRow("decimal") << "decimal"
                                 << "0.00"
                                 << "0.02";
        QTest::newRow("hours and minutes") << "hours_minutes"
                                           << "0:00"
                                           << "0:01";
    }
    void followsTheRunningTotalMinuteByMinute()
    {
        QFETCH(QString, format);
        QFETCH(QString, at59s);
        QFETCH(QString, aMinuteLater);
        Fixture f;
        f.setFormat(format);
        TrayTitleSync sync(f.entries, f.settings, f.host);
        f.load({entry("idle", 3), entry("running", 0, isoAt(kNow - 59'000))});
        QCOMPARE(f.titles(), (QList<FakeHost::TrayCall>{{"set_tray_title", at59s}}));
        f.clock.advance(60'000); // sixty ticks of the store's clock, one new minute
        QCOMPARE(f.titles(),
                 (QList<FakeHost::TrayCall>{{"set_tray_title", at59s}, {"set_tray_title", aMinuteLater}}));
    }

    void aFormatChangeResendsAtOnceInTheNewFormat()
    {
        Fixture f;
        TrayTitleSync sync(f.entries, f.settings, f.host);
        // 1.25 h plus 20 running minutes makes 95 minutes. That is 95/60 = 1.583, shown as "1.58",
        // or as "1:35" once the format changes.
        f.load({entry("running", 1.25, isoAt(kNow - 20 * 60'000))});
        f.setFormat(QStringLiteral("hours_minutes"));
        // The format change resends the same total immediately, with no tick needed.
        QCOMPARE(f.titles(), (QList<FakeHost::TrayCall>{title("1.58"), title("1:35")}));
    }

    void stoppingClearsTheTitleOnce()
    {
        Fixture f;
        TrayTitleSync sync(f.entries, f.settings, f.host);
        // Started now with 1 hour gives "1.00". The next load stops the timer and clears the
        // title. The identical third load sends nothing more.
        f.load({entry("running", 1, isoAt(kNow))});
        f.load({entry("running", 1)});
        f.load({entry("running", 1)});
        QCOMPARE(f.titles(), (QList<FakeHost::TrayCall>{title("1.00"), noTitle()}));
    }

    void aRefusingHostChangesNothingAndTheNextChangeIsSent()
    {
        Fixture f;
        f.host.refuseTrayCommands = true;
        TrayTitleSync sync(f.entries, f.settings, f.host);
        // The refused "0.00" is still recorded. Once refusals stop, the next minute's "0.02" goes
        // out normally.
        f.load({entry("running", 0, isoAt(kNow - 30'000))});
        f.host.refuseTrayCommands = false;
        f.clock.advance(30'000);
        QCOMPARE(f.titles(), (QList<FakeHost::TrayCall>{title("0.00"), title("0.02")}));
    }

    void namesWhatRunsAndResendsWhenAnotherEntryRunsAtTheSameTotal()
    {
        Fixture f;
        TrayTitleSync sync(f.entries, f.settings, f.host);
        auto named = [](const QString& id, const QString& project, const QString& task) {
            TimeEntry e = entry(id, 1.75, isoAt(kNow));
            e.project.name = project;
            e.task.name = task;
            return e;
        };
        f.load({named("a", QStringLiteral("Brand Refresh"), QStringLiteral("Concept"))});
        // Entry a stops at 1.75 h while b starts at the same total. The title text is unchanged,
        // but the label differs, so the title is sent again.
        f.load({entry("a", 1.75), named("b", QStringLiteral("Website"), QStringLiteral("Design"))});
        // A running entry whose names have not arrived still gets its total.
        f.load({entry("b", 1.75, isoAt(kNow))});
        // 1.75 h, with the timer started just now, still shows as "1.75".
        const QString total = QStringLiteral("1.75");
        QCOMPARE(f.titles(), (QList<FakeHost::TrayCall>{
                                 {"set_tray_title", total, QStringLiteral("Brand Refresh / Concept")},
                                 {"set_tray_title", total, QStringLiteral("Website / Design")},
                                 {"set_tray_title", total, QVariant()}}));
    }

    void goingAwaySendsNothing()
    {
        Fixture f;
        {
            TrayTitleSync sync(f.entries, f.settings, f.host);
            f.load({entry("running", 0, isoAt(kNow))});
        }
        // After the sync is destroyed, neither clock ticks nor new loads reach the host, so only
        // the first title remains.
        f.clock.advance(120'000);
        f.load({});
        QCOMPARE(f.titles(), (QList<FakeHost::TrayCall>{title("0.00")}));
    }
};

QTEST_GUILESS_MAIN(TestTrayTitleSync)
#include "test_tray_title_sync.moc"
