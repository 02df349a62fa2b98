// The away banner and the "Away time…" dialog in the real popover views, over the real stores, an
// in-memory backend and the guard listening to a fake login manager on the private test bus.

#include "FakeDesktopServices.h"
#include "tests/views/PopoverFixture.h"
#include "ui/away/AwayFeature.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

constexpr qint64 minuteMs = 60'000;
const QString kSystemBus = QStringLiteral("velmora-banner-system");

// The fixture's day, Wednesday 7 January 2026, local (Berlin) time.
qint64 at(int hour, int minute)
{
    return QDateTime(QDate(2026, 1, 7), QTime(hour, minute)).toMSecsSinceEpoch();
}

QString accessibleName(QQuickItem* item)
{
    for (QObject* child : item ? item->children() : QObjectList())
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("name").toString();
    return QString();
}

// The popover with the guard: "Website / Design" running since 10:00 with one hour stored, and the
// computer asleep from 10:32 to 11:15.
struct BannerRig {
    BannerRig()
    {
        f.seedProjects();
        TimeEntry& entry = f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                                              QStringLiteral("2026-01-07"), 1.0);
        entry.timerStartedAt = f.queries.timestamp(at(10, 0));
        feature = std::make_unique<AwayFeature>(
            f.entriesStore, f.clock, QDBusConnection::sessionBus(),
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, kSystemBus),
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("velmora.conf")), QSettings::IniFormat),
            QStringLiteral("Velmora"), QStringLiteral("com.corvanta.velmora"));
    }
    ~BannerRig()
    {
        f.scene.root()->deleteLater();
        feature.reset();
        QDBusConnection::disconnectFromBus(kSystemBus);
    }
    bool mount()
    {
        f.auth.set(true,
                   velmora::User{f.queries.userId, QStringLiteral("Ada Lovelace"),
                                 QStringLiteral("ada@corvanta.com")},
                   false, {});
        QVariantMap properties = f.rootProperties();
        properties.insert(QStringLiteral("away"), QVariant::fromValue<QObject*>(&feature->facade()));
        return f.scene.load("import Velmora.Views\nAppRoot {}", properties);
    }
    void sleep(qint64 from, qint64 until)
    {
        // The guard listens from when the running timer has loaded. Each signal is waited for on the guard's
        // own connection, before the clock moves on: a busy machine delivered the first one late.
        QTRY_VERIFY(f.entriesStore.getRunningEntry().has_value());
        f.clock.advance(from - f.clock.nowMs());
        QVERIFY(login.prepareForSleep(true, QDBusConnection(kSystemBus)));
        f.clock.setNow(until); // asleep: no timer fires
        QVERIFY(login.prepareForSleep(false, QDBusConnection(kSystemBus)));
        QTRY_VERIFY(feature->facade().shown());
        f.scene.settle();
    }

    QTemporaryDir dir;
    PopoverFixture f;
    FakeLogin login{QDBusConnection::SessionBus};
    FakeNotifications notifications;
    std::unique_ptr<AwayFeature> feature;
};

const QString kAwayText = QStringLiteral("Away 10:32\u201311:15 (43 min) while Website / Design was running");

} // namespace

class AwayBannerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run inside dbus-run-session)");
    }

    void theBannerAsksAboveTheDayListAndDiscards_data() { PopoverFixture::addLooks(); }
    void theBannerAsksAboveTheDayListAndDiscards()
    {
        QFETCH(bool, dark);
        BannerRig rig;
        QVERIFY(rig.mount());
        rig.f.setDark(dark);
        QVERIFY(!rig.f.scene.find(QStringLiteral("awayBanner")));
        rig.sleep(at(10, 32), at(11, 15));

        QQuickItem* banner = rig.f.scene.find(QStringLiteral("awayBanner"));
        QVERIFY(banner);
        QCOMPARE(accessibleName(banner), kAwayText);
        QCOMPARE(rig.f.scene.find(QStringLiteral("awayText"))->property("text").toString(), kAwayText);
        // Above the day list.
        QQuickItem* dayView = rig.f.scene.find(QStringLiteral("dayView"));
        QVERIFY(banner->mapToScene({0, banner->height()}).y() <= dayView->mapToScene({0, 0}).y());
        for (const char* name : {"Keep", "Discard the away time", "Stop at 10:32"})
            QVERIFY2(rig.f.scene.findByAccessibleName(QString::fromUtf8(name)), name);
        rig.f.scene.save(dark ? QStringLiteral("away_banner_dark") : QStringLiteral("away_banner_light"));

        // 60 stored + 75 elapsed at 11:15, less 43 away: the backend holds 92 minutes and runs on.
        rig.f.scene.click(rig.f.scene.findByAccessibleName(QStringLiteral("Discard the away time")));
        QTRY_VERIFY(!rig.f.scene.find(QStringLiteral("awayBanner")));
        QCOMPARE(rig.f.queries.entries[0].hours, 92.0 / 60.0);
        QVERIFY(rig.f.queries.entries[0].timerStartedAt.has_value());
    }

    void theAnswersAreReachedByKeyboard()
    {
        BannerRig rig;
        QVERIFY(rig.mount());
        rig.sleep(at(10, 32), at(11, 15));
        rig.f.queries.log.clear();
        for (int i = 0; i < 40 && accessibleName(rig.f.scene.window().activeFocusItem()) != u"Stop at 10:32";
             ++i)
            rig.f.scene.key(Qt::Key_Tab);
        QCOMPARE(accessibleName(rig.f.scene.window().activeFocusItem()), QStringLiteral("Stop at 10:32"));
        rig.f.scene.key(Qt::Key_Return);
        QTRY_VERIFY(!rig.f.scene.find(QStringLiteral("awayBanner")));
        // Stopped, then set to the 92 minutes it had at 10:32.
        QCOMPARE(rig.f.queries.log, QStringList({"stopTimer", "updateTimeEntry"}));
        QVERIFY(!rig.f.queries.entries[0].timerStartedAt);
        QCOMPARE(rig.f.queries.entries[0].hours, 92.0 / 60.0);
    }

    void theAccountMenuSwitchesTheGuardOff()
    {
        BannerRig rig;
        QVERIFY(rig.mount());
        rig.sleep(at(10, 32), at(11, 15));
        rig.f.scene.click(rig.f.scene.find(QStringLiteral("avatar")));
        rig.f.scene.click(rig.f.scene.findByAccessibleName(QStringLiteral("Away time…")));
        QVERIFY(rig.f.scene.find(QStringLiteral("awayTimeDialog")));
        QQuickItem* minutes = rig.f.scene.find(QStringLiteral("awayMinutes"));
        QCOMPARE(minutes->property("value").toInt(), 10);
        rig.f.scene.save(QStringLiteral("away_time_dialog"));
        rig.f.scene.click(rig.f.scene.find(QStringLiteral("awayEnabled")));
        QVERIFY(!rig.feature->facade().enabled());
        QVERIFY(!rig.f.scene.find(QStringLiteral("awayBanner")));
        rig.f.scene.click(rig.f.scene.findByAccessibleName(QStringLiteral("Done")));
        QVERIFY(!rig.f.scene.find(QStringLiteral("awayTimeDialog")));
    }
};

QTEST_MAIN(AwayBannerTest)
#include "test_away_banner.moc"
