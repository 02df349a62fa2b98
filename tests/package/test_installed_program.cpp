// The program as the Debian package installed it: its icons resolve through the desktop's icon theme, and
// the installed program, started from its desktop entry's command, puts its item in the panel under the
// theme's icon name.
#include "src/tray/DBusTrayTypes.h"
#include "tests/host/TestPanel.h"

#include <QDBusVariant>
#include <QIcon>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Used as the desktop entry's file name, as the theme icon name, and with -symbolic appended as
// the name of the panel item's icon.
const QString appId = QStringLiteral("com.corvanta.velmora");

} // namespace

class TestInstalledProgram : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. It registers the tray's D-Bus types and points QIcon at hicolor
    // under each generic data folder, so lookups search where the package put its icons.
    void initTestCase()
    {
        registerDBusTrayTypes();
        // Where a desktop's platform theme looks for icon themes (this headless platform looks nowhere).
        QStringList themeFolders;
        // Each generic data folder gets /icons appended; for example, /usr/share gives
        // /usr/share/icons.
        for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            themeFolders << folder + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(themeFolders);
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }

    // Both the plain and the symbolic names must resolve, and the plain icon must come in each of
    // the eight square sizes. A failure names the missing size.
    void iconsResolveThroughTheTheme()
    {
        QVERIFY(QIcon::hasThemeIcon(appId));
        QVERIFY(QIcon::hasThemeIcon(appId + QStringLiteral("-symbolic")));
        const QIcon icon = QIcon::fromTheme(appId);
        const QList<QSize> sizes = icon.availableSizes();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // Drawn, not empty: the anchor's light stroke on its dark tile.
        const QImage drawn = icon.pixmap(48).toImage();
        // pixmap(48) may return a smaller image when no 48 size can be drawn, so the size is
        // checked before the centre pixel (24, 24) is read.
        QCOMPARE(drawn.size(), QSize(48, 48));
        QVERIFY(qAlpha(drawn.pixel(24, 24)) > 0);
    }

    // Finds the menu entry the way launchers do, by searching the applications folders. Its Exec
    // is a bare command name, so velmora must also be on the PATH.
    void launchersFindTheEntries()
    {
        const QString entry =
            QStandardPaths::locate(QStandardPaths::ApplicationsLocation, appId + QStringLiteral(".desktop"));
        QVERIFY2(!entry.isEmpty(), "no desktop entry where launchers look");
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("velmora"));
        QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), appId);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("velmora")).isEmpty(),
                 "velmora is not on the PATH");

        // The autostart entry sits at a fixed system path. A missing file reads as empty values
        // and fails the comparison below instead of failing here.
        QSettings autostart(QStringLiteral("/etc/xdg/autostart/") + appId + QStringLiteral(".desktop"),
                            QSettings::IniFormat);
        autostart.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(autostart.value(QStringLiteral("Exec")).toString(), QStringLiteral("velmora --autostart"));
    }

    // Starts the installed binary with the same argument as the autostart entry and waits for the
    // panel's watcher to see the item. It then checks the item's icon properties and quits the
    // program through its menu.
    void installedProgramRegistersItsItem()
    {
        TestPanel panel;
        QVERIFY(panel.startWatcher());
        QProcess velmora;
        velmora.start(QStandardPaths::findExecutable(QStringLiteral("velmora")),
                      {QStringLiteral("--autostart")});
        QVERIFY(velmora.waitForStarted());
        // Also stops waiting when the process exits, so a crash fails at once instead of after 20
        // 000 ms. Its stderr then becomes the failure message.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.registrations().isEmpty() || velmora.state() == QProcess::NotRunning,
                                 20'000);
        QVERIFY2(!panel.registrations().isEmpty(), velmora.readAllStandardError().constData());

        const QString item = panel.registrations().first();
        const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
        const QString path = QStringLiteral("/StatusNotifierItem");
        // Only a theme name and an empty theme path are allowed, so the panel draws the icon from
        // its own theme rather than from files the program points to.
        QCOMPARE(panel.property(item, path, itemInterface, "IconName").toString(),
                 appId + QStringLiteral("-symbolic"));
        QCOMPARE(panel.property(item, path, itemInterface, "IconThemePath").toString(), QString());

        // A dbusmenu Event takes the item id, the event type, a data variant and a timestamp,
        // which is 0 here. The program must then exit by itself with code 0.
        constexpr int quitItem = 4;
        panel.call(item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                   QStringLiteral("Event"),
                   {quitItem, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        QTRY_COMPARE_WITH_TIMEOUT(velmora.state(), QProcess::NotRunning, 20'000);
        QCOMPARE(velmora.exitCode(), 0);
    }
};

// A full GUI application, because QIcon needs one to load and draw pixmaps.
QTEST_MAIN(TestInstalledProgram)
#include "test_installed_program.moc"
