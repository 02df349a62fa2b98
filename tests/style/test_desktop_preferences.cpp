#include "ui/style/DesktopPreferences.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using velmora::DesktopPreferences;

class TestDesktopPreferences : public QObject {
    Q_OBJECT
private slots:
    void followsPortalSettings_data();
    void followsPortalSettings();
};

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
    QTest::newRow("prefers dark") << appearance << "color-scheme" << QVariant(1u) << true << false;
    QTest::newRow("prefers light") << appearance << "color-scheme" << QVariant(2u) << false << false;
    QTest::newRow("no preference") << appearance << "color-scheme" << QVariant(0u) << false << false;
    QTest::newRow("wrapped twice, as Read answers")
        << appearance << "color-scheme" << QVariant::fromValue(QDBusVariant(QVariant(1u))) << true << false;
    QTest::newRow("animations off") << gnome << "enable-animations" << QVariant(false) << false << true;
    QTest::newRow("animations on") << gnome << "enable-animations" << QVariant(true) << false << false;
    QTest::newRow("KDE factor 0") << kde << "AnimationDurationFactor" << QVariant(0.0) << false << true;
    QTest::newRow("KDE factor 0.5") << kde << "AnimationDurationFactor" << QVariant(0.5) << false << false;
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

    DesktopPreferences preferences;
    preferences.applySetting(group, key, value);
    QCOMPARE(preferences.prefersDark(), dark);
    QCOMPARE(preferences.reducedMotion(), reducedMotion);
}

QTEST_MAIN(TestDesktopPreferences)
#include "test_desktop_preferences.moc"
