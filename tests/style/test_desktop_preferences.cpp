/*
 * Tests DesktopPreferences two ways. followsPortalSettings feeds one setting per data row straight
 * into applySetting and checks the dark and reduced-motion flags. readsAndFollowsTheSessionPortal
 * registers PortalSettings as the settings portal on the session bus, lets watch read its initial
 * values, then broadcasts a SettingChanged signal and waits for the change to show. The bus test
 * skips when there is no session bus or a real portal already owns the service name.
 */
#include "ui/style/DesktopPreferences.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using velmora::DesktopPreferences;

namespace {

// Plays the desktop's settings portal on the test's session bus.
class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Keyed "group/key", the form Read builds from its two arguments.
    QMap<QString, QVariant> values;

public slots:
    // A missing key answers with a D-Bus NotFound error; once sendErrorReply is used, the slot's
    // return value is not sent back.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (!values.contains(group + u'/' + key)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such setting"));
            return {};
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(group + u'/' + key))));
    }
};

} // namespace

// QtTest runs each private slot as a test and pairs a slot with its _data slot to run it once per
// row.
class TestDesktopPreferences : public QObject {
    Q_OBJECT
private slots:
    void followsPortalSettings_data();
    void followsPortalSettings();
    void readsAndFollowsTheSessionPortal();
};

void TestDesktopPreferences::readsAndFollowsTheSessionPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no session bus");
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    // A real portal would own the name, so registerService would fail and the values read would
    // not be the test's.
    if (bus.interface()->isServiceRegistered(service))
        QSKIP("a real settings portal runs on this bus");
    PortalSettings portal;
    // 1u for color-scheme, which the data rows below read as dark.
    portal.values.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"), 1u);
    portal.values.insert(QStringLiteral("org.gnome.desktop.interface/enable-animations"), true);
    // ExportAllSlots exposes Read at the portal's object path; the service name must also be
    // registered before a client can reach it.
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(service));

    DesktopPreferences preferences;
    preferences.watch(bus);
    // QTRY_VERIFY keeps running the event loop until the check holds or times out, so replies over
    // the bus can arrive.
    QTRY_VERIFY(preferences.prefersDark());
    QVERIFY(!preferences.reducedMotion());

    // Sent from the test's own connection with the portal's path and interface; its value is
    // wrapped once, not twice as Read wraps it.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
           << QVariant::fromValue(QDBusVariant(false));
    QVERIFY(bus.send(signal));
    QTRY_VERIFY(preferences.reducedMotion());

    // The portal object lives on the stack, so it is taken off the bus before it is destroyed at
    // return.
    bus.unregisterService(service);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

void TestDesktopPreferences::followsPortalSettings_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("reducedMotion");

    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");
    const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
    // color-scheme: 1 reads as dark, 2 as light, and 0 as no preference, which leaves dark false.
    QTest::newRow("prefers dark") << appearance << "color-scheme" << QVariant(1u) << true << false;
    QTest::newRow("prefers light") << appearance << "color-scheme" << QVariant(2u) << false << false;
    QTest::newRow("no preference") << appearance << "color-scheme" << QVariant(0u) << false << false;
    // The same value inside one more QDBusVariant still reads as dark.
    QTest::newRow("wrapped twice, as Read answers")
        << appearance << "color-scheme" << QVariant::fromValue(QDBusVariant(QVariant(1u))) << true << false;
    QTest::newRow("animations off") << gnome << "enable-animations" << QVariant(false) << false << true;
    QTest::newRow("animations on") << gnome << "enable-animations" << QVariant(true) << false << false;
    // A KDE duration factor of 0 means reduced motion; 0.5 still animates.
    QTest::newRow("KDE factor 0") << kde << "AnimationDurationFactor" << QVariant(0.0) << false << true;
    QTest::newRow("KDE factor 0.5") << kde << "AnimationDurationFactor" << QVariant(0.5) << false << false;
    // Both ignored rows expect the defaults, false and false.
    QTest::newRow("unknown key is ignored")
        << gnome << "font-name" << QVariant(QStringLiteral("x")) << false << false;
    QTest::newRow("unreadable value is ignored")
        << appearance << "color-scheme" << QVariant(QStringLiteral("dark")) << false << false;
}

void TestDesktopPreferences::followsPortalSettings()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QFETCH(bool, reducedMotion);

    // A fresh object per row, with no bus, so each row sees only its own setting.
    DesktopPreferences preferences;
    preferences.applySetting(group, key, value);
    QCOMPARE(preferences.prefersDark(), dark);
    QCOMPARE(preferences.reducedMotion(), reducedMotion);
}

QTEST_MAIN(TestDesktopPreferences)
#include "test_desktop_preferences.moc"
