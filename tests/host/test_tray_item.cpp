/*
 * Runs the tray item and popover as the program wires them on the session bus, against a TestPanel
 * that plays the desktop panel. The panel watches registrations, reads properties and calls
 * methods over D-Bus. Each test gets a fresh panel and host from init, so the item registers anew;
 * cleanup tears them down in reverse order. The tests cover the StatusNotifierItem properties and
 * icon, the dbusmenu layout and events, and the sign-out and title commands. They also cover how
 * clicks on the icon and focus loss show and hide the popover on a manual clock.
 */
#include "TestPanel.h"

#include "src/bridge/HostEvents.h"
#include "src/bridge/TrayMenuActions.h"
#include "src/popover/PopoverWindow.h"
#include "src/tray/DBusTrayTypes.h"
#include "src/tray/StatusNotifierItem.h"
#include "src/tray/TrayCommands.h"
#include "src/tray/TrayState.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StandardErrorCapture.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The interfaces and object paths the item publishes and the panel addresses; the item's Menu
// property must point to menuPath.
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
// The sign-out entry's id in the menu layout; the Open entry is 1, as clickMenuItem(1) uses.
constexpr int signOutId = 2;

// The program's tray and popover as the composition root wires them, on the session bus.
struct Host {
    // Members are built in declaration order: the clock comes before the popover, and the menu
    // before the item and the tray state that take it.
    ManualClock clock;
    HostEvents events;
    TrayMenu menu{velmoraTrayMenuItems()};
    PopoverWindow popover{clock};
    // The last argument is the tool-tip title, checked in publishesTheGlyph.
    StatusNotifierItem item{QDBusConnection::sessionBus(), menu, QStringLiteral("Velmora Time Tracker")};
    // Gives the commands and actions the item as the tray, and a handle for enabling or disabling
    // the sign-out entry.
    TrayState state{&item, TrayMenuItemHandle(menu, QStringLiteral("sign-out"))};
    // Every address the menu asked to open, in order, whether or not the opener reported success.
    QList<QUrl> opened;
    // Returned by the opener below; false makes opening fail, as
    // openVelmoraReportsABrowserThatDoesNotStart needs.
    bool browserStarts = true;
    // The base address given here is what the Open entry opens.
    TrayMenuActions actions{menu,
                            state,
                            popover,
                            events,
                            QUrl(QStringLiteral("https://velmora.example")),
                            [this](const QUrl& address) {
                                opened.append(address);
                                return browserStarts;
                            }};
    TrayCommands commands{state};

    Host()
    {
        popover.attachFocusLossHandler();
        // The point of the icon's activation drives toggle, so every Activate call below goes
        // through this connection.
        QObject::connect(&item, &TrayIcon::activated, &popover,
                         [this](QPoint point) { popover.toggle(*state.tray, point); });
    }
};

// Records every D-Bus signal it is connected to.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in arrival order, so tests can read the nth signal.
    QList<QDBusMessage> messages;
public slots:
    // A slot taking the whole message, as QDBusConnection::connect calls it through a SLOT
    // signature.
    void record(const QDBusMessage& message) { messages.append(message); }
};

// Properties read over D-Bus arrive as a QDBusArgument when their type is structured, and must be
// demarshalled with qdbus_cast; plain values arrive already converted.
template <typename T> T fromDBus(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

} // namespace

class TestTrayItem : public QObject {
    Q_OBJECT

    QTemporaryDir noIconTheme;
    // Both are rebuilt for every test in init and freed in cleanup, so no state carries over from
    // one test to the next.
    std::unique_ptr<TestPanel> panel;
    std::unique_ptr<Host> host;

    // The item's own bus name, under which it registers with the watcher.
    QString service() const { return host->item.serviceName(); }

    QVariant itemProperty(const char* name)
    {
        return panel->property(service(), itemPath, itemInterface, name);
    }

    QDBusMessage callItem(const QString& method, const QVariantList& arguments)
    {
        return panel->call(service(), itemPath, itemInterface, method, arguments);
    }

    // Sends a dbusmenu Event with the entry id, a clicked type, an empty-string payload and a zero
    // timestamp.
    QDBusMessage clickMenuItem(int id)
    {
        return panel->call(service(), menuPath, menuInterface, QStringLiteral("Event"),
                           {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    }

    // Asks for the whole tree: root 0, every depth (−1) and every property (an empty list). The
    // reply carries a revision and then the layout, so the layout is argument 1.
    DBusMenuLayoutItem layout()
    {
        const QDBusMessage reply = panel->call(service(), menuPath, menuInterface,
                                               QStringLiteral("GetLayout"), {0, -1, QStringList()});
        // An error or malformed reply gives a default item, whose empty child list fails the
        // checks that follow.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return {};
        return qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1).value<QDBusArgument>());
    }

    void connectRecorder(SignalRecorder& recorder, const QString& path, const QString& interface,
                         const QString& name)
    {
        QVERIFY(
            panel->bus().connect(service(), path, interface, name, &recorder, SLOT(record(QDBusMessage))));
    }

private slots:
    void initTestCase()
    {
        // The tray's D-Bus types must be registered before any of them is marshalled or cast.
        registerDBusTrayTypes();
        // The desktop's data folders hold no Velmora icon here (an installed package must not change the
        // outcome): the item names the built-in glyph.
        QVERIFY(noIconTheme.isValid());
        // Both variables point at an empty folder, so no installed icon theme is found.
        qputenv("XDG_DATA_HOME", noIconTheme.path().toUtf8());
        qputenv("XDG_DATA_DIRS", noIconTheme.path().toUtf8());
    }

    void init()
    {
        // The watcher must run before the host is built, so that the item's registration reaches
        // it.
        panel = std::make_unique<TestPanel>();
        QVERIFY(panel->bus().isConnected());
        QVERIFY(panel->startWatcher());
        host = std::make_unique<Host>();
        // Waits until this item is the one and only registration.
        QTRY_COMPARE(panel->registrations(), QStringList{service()});
    }

    void cleanup()
    {
        // The host, and with it the item, goes before the panel that watches it, the reverse of
        // init.
        host.reset();
        panel.reset();
    }

    // ItemIsMenu false lets a click activate the item instead of opening the menu; the label stays
    // empty until a title is set.
    void publishesTheItemsProperties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Id") << QByteArray("Id") << QVariant(QStringLiteral("velmora"));
        QTest::newRow("Status") << QByteArray("Status") << QVariant(QStringLiteral("Active"));
        QTest::newRow("ItemIsMenu") << QByteArray("ItemIsMenu") << QVariant(false);
        // The idle icon's name; with no theme icon installed, the glyph files come through
        // IconThemePath instead.
        QTest::newRow("IconName") << QByteArray("IconName")
                                  << QVariant(QStringLiteral("com.corvanta.velmora-symbolic"));
        QTest::newRow("XAyatanaLabel") << QByteArray("XAyatanaLabel") << QVariant(QString());
    }

    void publishesTheItemsProperties()
    {
        QFETCH(QByteArray, name);
        QFETCH(QVariant, expected);
        QCOMPARE(itemProperty(name.constData()), expected);
    }

    // Each row places icon files in one theme folder and says whether that install spares the
    // program from supplying its own.
    void namesTheIconOfTheInstalledTheme_data()
    {
        QTest::addColumn<QString>("installedAt");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("themeHasIt");
        const QStringList both{QStringLiteral("com.corvanta.velmora-symbolic"),
                               QStringLiteral("com.corvanta.velmora-running-symbolic")};
        QTest::newRow("symbolic folder") << "icons/hicolor/symbolic/apps" << both << true;
        QTest::newRow("scalable folder") << "icons/hicolor/scalable/apps" << both << true;
        QTest::newRow("another theme only") << "icons/Other/symbolic/apps" << both << false;
        // An older package without the running look: both glyphs come from the program.
        QTest::newRow("idle look only") << "icons/hicolor/symbolic/apps" << both.mid(0, 1) << false;
    }

    void namesTheIconOfTheInstalledTheme()
    {
        QFETCH(QString, installedAt);
        QFETCH(QStringList, installed);
        QFETCH(bool, themeHasIt);
        QTemporaryDir dataDir;
        // Empty SVG files are enough, since only their presence matters.
        QVERIFY(QDir(dataDir.path()).mkpath(installedAt));
        for (const QString& name : installed) {
            QFile icon(dataDir.filePath(installedAt + QLatin1Char('/') + name + QStringLiteral(".svg")));
            QVERIFY(icon.open(QIODevice::WriteOnly));
            icon.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        }
        // Found through the desktop's list of data folders, wherever it stands in the list.
        qputenv("XDG_DATA_DIRS", (noIconTheme.path() + QLatin1Char(':') + dataDir.path()).toUtf8());

        // The lookup happens when the artwork is built: the variable is reset on the next line,
        // before any question is asked.
        const TrayIconArtwork artwork;
        qputenv("XDG_DATA_DIRS", noIconTheme.path().toUtf8());
        QCOMPARE(artwork.iconName(), QStringLiteral("com.corvanta.velmora-symbolic"));
        QCOMPARE(artwork.iconName(TrayLook::Running),
                 QStringLiteral("com.corvanta.velmora-running-symbolic"));
        // An empty theme path means the installed theme serves both icons; otherwise the program's
        // own folder supplies them.
        QCOMPARE(artwork.themePath().isEmpty(), themeHasIt);
        // The built-in pixmap is 106 wide, however the names are served.
        QCOMPARE(artwork.pixmap().width, 106);
        if (!themeHasIt) {
            QVERIFY(QFileInfo::exists(artwork.themePath() +
                                      QStringLiteral("/com.corvanta.velmora-symbolic.svg")));
            QVERIFY(QFileInfo::exists(artwork.themePath() +
                                      QStringLiteral("/com.corvanta.velmora-running-symbolic.svg")));
        }
    }

    void publishesTheGlyph()
    {
        // The program's folder holds the glyph both at its top level and under
        // hicolor/scalable/apps.
        const QString themePath = itemProperty("IconThemePath").toString();
        QVERIFY(QFileInfo::exists(themePath + QStringLiteral("/com.corvanta.velmora-symbolic.svg")));
        QVERIFY(QFileInfo::exists(
            themePath + QStringLiteral("/hicolor/scalable/apps/com.corvanta.velmora-symbolic.svg")));

        // One image of 106 × 106 pixels, four bytes each, in rows from top to bottom.
        const auto images = fromDBus<DBusImageList>(itemProperty("IconPixmap"));
        QCOMPARE(images.size(), 1);
        const DBusImage& image = images.first();
        QCOMPARE(image.width, 106);
        QCOMPARE(image.height, 106);
        QCOMPARE(image.pixels.size(), 106 * 106 * 4);
        // Network byte order: alpha first. The corner is transparent, the anchor's shank is opaque black.
        auto pixel = [&](int x, int y) {
            // Byte offset of pixel (x, y): row y of 106 pixels, four bytes per pixel.
            return image.pixels.mid((y * 106 + x) * 4, 4);
        };
        QCOMPARE(pixel(0, 0), QByteArray(4, '\0'));
        QCOMPARE(pixel(53, 70), QByteArray::fromHex("ff000000"));

        const auto toolTip = fromDBus<DBusToolTip>(itemProperty("ToolTip"));
        QCOMPARE(toolTip.title, QStringLiteral("Velmora Time Tracker"));
        // The tool-tip body stays empty while no timer runs.
        QCOMPARE(toolTip.body, QString());
        QCOMPARE(fromDBus<QDBusObjectPath>(itemProperty("Menu")).path(), menuPath);
    }

    void publishesTheMenu()
    {
        // The dbusmenu protocol version the menu reports.
        QCOMPARE(panel->property(service(), menuPath, menuInterface, "Version"), QVariant(3u));
        const DBusMenuLayoutItem root = layout();
        QCOMPARE(root.id, 0);
        // Open, Sign out, a separator and Quit, in that order.
        QCOMPARE(root.children.size(), 4);
        const QVariantMap open{{QStringLiteral("label"), QStringLiteral("Open Velmora")}};
        // Sign out stays disabled until the host is told the user is signed in.
        const QVariantMap signOut{{QStringLiteral("label"), QStringLiteral("Sign out")},
                                  {QStringLiteral("enabled"), false}};
        const QVariantMap separator{{QStringLiteral("type"), QStringLiteral("separator")}};
        const QVariantMap quit{{QStringLiteral("label"), QStringLiteral("Quit Velmora")}};
        QCOMPARE(root.children.at(0).properties, open);
        QCOMPARE(root.children.at(1).id, signOutId);
        QCOMPARE(root.children.at(1).properties, signOut);
        QCOMPARE(root.children.at(2).properties, separator);
        QCOMPARE(root.children.at(3).properties, quit);

        // Panels ask before they show the menu; nothing changes on the way.
        const QDBusMessage aboutToShow =
            panel->call(service(), menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
        // A false reply tells the panel it need not fetch the layout again.
        QCOMPARE(aboutToShow.arguments(), QVariantList{false});
    }

    void menuAnswersEventGroupsAndPropertyFilters()
    {
        // Ids 1 and 99 in one group: 1 is the Open entry, and 99 exists nowhere.
        DBusMenuEventList events{{1, QStringLiteral("clicked"), QDBusVariant(QString()), 0},
                                 {99, QStringLiteral("clicked"), QDBusVariant(QString()), 0}};
        const QDBusMessage reply = panel->call(service(), menuPath, menuInterface,
                                               QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
        // The reply lists the ids that were not found; the valid event still runs and opens the
        // web app once.
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().value(0).value<QDBusArgument>()), QList<int>{99});
        QTRY_COMPARE(host->opened.size(), 1);

        // A filter of label alone drops every other property, so Sign out loses its enabled flag
        // and the separator, which has no label, keeps nothing.
        const QDBusMessage labels =
            panel->call(service(), menuPath, menuInterface, QStringLiteral("GetLayout"),
                        {0, -1, QStringList{QStringLiteral("label")}});
        const auto root = qdbus_cast<DBusMenuLayoutItem>(labels.arguments().value(1).value<QDBusArgument>());
        QCOMPARE(root.children.size(), 4);
        QCOMPARE(root.children.at(1).properties,
                 (QVariantMap{{QStringLiteral("label"), QStringLiteral("Sign out")}}));
        QCOMPARE(root.children.at(2).properties, QVariantMap());
    }

    void signedInStateEnablesSignOut()
    {
        // Records ItemsPropertiesUpdated, which the menu sends when entry properties change.
        SignalRecorder updates;
        connectRecorder(updates, menuPath, menuInterface, QStringLiteral("ItemsPropertiesUpdated"));
        // Reads all of the sign-out entry's properties by id, since the list of names is empty.
        auto signOutProperties = [&] {
            const QDBusMessage reply =
                panel->call(service(), menuPath, menuInterface, QStringLiteral("GetGroupProperties"),
                            {QVariant::fromValue(QList<int>{signOutId}), QStringList()});
            const auto items =
                qdbus_cast<DBusMenuItemList>(reply.arguments().value(0).value<QDBusArgument>());
            return items.size() == 1 ? items.first().properties : QVariantMap();
        };

        // One update names only the sign-out entry, with enabled now true.
        host->commands.setSignedIn(true);
        QTRY_COMPARE(updates.messages.size(), 1);
        const auto updated =
            qdbus_cast<DBusMenuItemList>(updates.messages.at(0).arguments().at(0).value<QDBusArgument>());
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().id, signOutId);
        QCOMPARE(updated.first().properties.value(QStringLiteral("enabled")), QVariant(true));
        // Once enabled the entry lists only its label, so enabled is published only while it is
        // false.
        QCOMPARE(signOutProperties(), (QVariantMap{{QStringLiteral("label"), QStringLiteral("Sign out")}}));

        // The same value again changes nothing and tells nobody.
        host->commands.setSignedIn(true);
        // This change sends the second update and puts enabled false back.
        host->commands.setSignedIn(false);
        QTRY_COMPARE(updates.messages.size(), 2);
        QCOMPARE(signOutProperties().value(QStringLiteral("enabled")), QVariant(false));
    }

    void activateTogglesThePopover()
    {
        QVERIFY(!host->popover.isVisible());
        // Activate takes the click's x and y, here 300 and 10.
        QCOMPARE(callItem(QStringLiteral("Activate"), {300, 10}).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(host->popover.isVisible());
        // Near the top edge, centred on the point; the offscreen screen has no panel, so its bare edge keeps
        // a few points of room.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // 300 − 190 = 110 centres the 380-wide popover on the click.
        QCOMPARE(host->popover.window().position(), QPoint(300 - 190, available.top() + 4));

        // Moving the manual clock on by a second between clicks keeps each one a separate toggle;
        // aDoubleClickLeavesThePopoverOpen shows that a click 150 ms after opening does not close
        // it.
        host->clock.advance(1000);
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(!host->popover.isVisible());
        host->clock.advance(1000);
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.isVisible());
    }

    void aDoubleClickLeavesThePopoverOpen_data()
    {
        QTest::addColumn<bool>("panelTakesFocus");
        QTest::newRow("panel leaves the focus") << false;
        // The second press hides the popover through focus loss before its click arrives.
        QTest::newRow("panel takes the focus") << true;
    }

    // With the window active, a second Activate 150 ms later must leave the popover shown, whether
    // or not a panel window took the focus in between.
    void aDoubleClickLeavesThePopoverOpen()
    {
        QFETCH(bool, panelTakesFocus);
        // Stands for a panel that takes the focus when clicked.
        QWindow panelWindow;
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.window().isActive());
        host->clock.advance(150);
        if (panelTakesFocus) {
            panelWindow.show();
            panelWindow.requestActivate();
            QTRY_VERIFY(!host->popover.isVisible());
        }
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.window().isActive());
        // A short wait, so that any late hide would happen before the check.
        QTest::qWait(50);
        QVERIFY(host->popover.isVisible());

        // A later click closes it as ever.
        host->clock.advance(1000);
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(!host->popover.isVisible());
    }

    void losingFocusHidesThePopover()
    {
        // The pointer on the icon, as when a panel that takes the focus is clicked.
        QCursor::setPos(300, 10);
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.window().isActive());
        host->clock.advance(1000);

        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        // Focus loss hides the popover while the pointer is still on the icon.
        QTRY_VERIFY(!host->popover.isVisible());

        // The click on the icon that took the focus away only closes the popover.
        callItem(QStringLiteral("Activate"), {300, 10});
        // Waits so that a late reopen would show; the popover must stay hidden.
        QTest::qWait(50);
        QVERIFY(!host->popover.isVisible());
        // A second later, a click opens it as usual.
        host->clock.advance(1000);
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.isVisible());
    }

    // Unlike losingFocusHidesThePopover, the pointer is away from the icon when the focus goes, so
    // the next click, 100 ms later, opens the popover.
    void aQuickClickOnTheIconAfterAClickElsewhereOpensThePopover()
    {
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.window().isActive());
        host->clock.advance(1000);

        // The focus goes to another application clicked far from the icon.
        QCursor::setPos(800, 500);
        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        QTRY_VERIFY(!host->popover.isVisible());
        host->clock.advance(100);
        callItem(QStringLiteral("Activate"), {300, 10});
        QTRY_VERIFY(host->popover.isVisible());
    }

    void signOutEmitsTheEventAndShowsThePopover()
    {
        int heard = 0;
        // The handler runs when the event is emitted and checks that the popover is still hidden
        // then, so the event comes before the popover is shown; the subscription is held for the
        // rest of the test.
        const Subscription subscription =
            host->events.listen(QStringLiteral("tray://sign-out"), [&](const QJsonValue& payload) {
                QVERIFY(payload.isNull());
                QVERIFY(!host->popover.isVisible());
                ++heard;
            });

        // Disabled: a click changes nothing.
        clickMenuItem(signOutId);
        // A wait long enough for an event to arrive, had one been sent.
        QTest::qWait(50);
        QCOMPARE(heard, 0);
        QVERIFY(!host->popover.isVisible());

        host->commands.setSignedIn(true);
        clickMenuItem(signOutId);
        QTRY_COMPARE(heard, 1);
        QTRY_VERIFY(host->popover.isVisible());
        // Hidden again, so the next click must show it anew.
        host->popover.window().hide();
        clickMenuItem(signOutId);
        QTRY_COMPARE(heard, 2);
        QTRY_VERIFY(host->popover.isVisible());
        // Signing out is the UI's business: the menu stays as it was.
        QVERIFY(host->state.sign_out.isEnabled());
    }

    void openVelmoraOpensTheWebApp()
    {
        // Id 1 is the Open entry.
        clickMenuItem(1);
        QTRY_COMPARE(host->opened, QList<QUrl>{QUrl(QStringLiteral("https://velmora.example"))});
    }

    void openVelmoraReportsABrowserThatDoesNotStart()
    {
        // The opener still records the address but reports failure.
        host->browserStarts = false;
        StandardErrorCapture errors;
        clickMenuItem(1);
        QTRY_COMPARE(host->opened.size(), 1);
        // One line on standard error names the address and the reason.
        QCOMPARE(errors.text(),
                 QByteArrayLiteral("velmora: could not open https://velmora.example: no web browser "
                                   "could be started for it\n"));
        // The tray goes on.
        QCOMPARE(itemProperty("Status"), QVariant(QStringLiteral("Active")));
    }

    // The label is the total with a trailing space; an empty or absent title clears it.
    void titleBecomesTheLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("label");
        QTest::newRow("running total")
            << std::optional<QString>(QStringLiteral("1:15")) << QStringLiteral("1:15 ");
        QTest::newRow("decimal total")
            << std::optional<QString>(QStringLiteral("0.25")) << QStringLiteral("0.25 ");
        QTest::newRow("empty clears") << std::optional<QString>(QString()) << QString();
        QTest::newRow("absent clears") << std::optional<QString>() << QString();
    }

    void titleBecomesTheLabel()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, label);
        SignalRecorder labels;
        connectRecorder(labels, itemPath, itemInterface, QStringLiteral("XAyatanaNewLabel"));

        // A title set first means the clearing rows must remove something; each call sends one
        // label signal, two in all.
        host->commands.setTitle(QStringLiteral("9:99"));
        host->commands.setTitle(title);
        QTRY_COMPARE(labels.messages.size(), 2);
        QCOMPARE(labels.messages.at(1).arguments().value(0).toString(), label);
        QCOMPARE(itemProperty("XAyatanaLabel").toString(), label);
        // The tool-tip body carries the same text without the trailing space.
        QCOMPARE(fromDBus<DBusToolTip>(itemProperty("ToolTip")).body, label.trimmed());
    }

    void aRunningTimerShowsInTheIconAndTheToolTip()
    {
        SignalRecorder icons;
        connectRecorder(icons, itemPath, itemInterface, QStringLiteral("NewIcon"));
        SignalRecorder toolTips;
        connectRecorder(toolTips, itemPath, itemInterface, QStringLiteral("NewToolTip"));
        const QString themePath = itemProperty("IconThemePath").toString();
        // Reads the running dot's pixel at (88, 18) from the published pixmap, or an empty array
        // when there is not exactly one image.
        auto dotPixel = [&] {
            // The dot's centre in the upper right; the anchor leaves it empty.
            const auto images = fromDBus<DBusImageList>(itemProperty("IconPixmap"));
            return images.size() == 1 ? images.first().pixels.mid((18 * 106 + 88) * 4, 4) : QByteArray();
        };
        QCOMPARE(dotPixel(), QByteArray(4, '\0'));

        // A title with a project switches to the running look: a new icon name with its file in
        // the theme path, the dot drawn, and a tool-tip of project, dash and total.
        host->commands.setTitle(QStringLiteral("1:45"), QStringLiteral("Brand Refresh / Concept"));
        QTRY_COMPARE(icons.messages.size(), 1);
        QCOMPARE(itemProperty("IconName").toString(),
                 QStringLiteral("com.corvanta.velmora-running-symbolic"));
        QVERIFY(QFileInfo::exists(themePath + QStringLiteral("/com.corvanta.velmora-running-symbolic.svg")));
        QCOMPARE(dotPixel(), QByteArray::fromHex("ff000000"));
        QCOMPARE(fromDBus<DBusToolTip>(itemProperty("ToolTip")).body,
                 QStringLiteral("Brand Refresh / Concept — 1:45"));
        QCOMPARE(itemProperty("XAyatanaLabel").toString(), QStringLiteral("1:45 "));
        // The icon's look is what changed; a new minute changes only the tool-tip.
        host->commands.setTitle(QStringLiteral("1:46"), QStringLiteral("Brand Refresh / Concept"));
        // Each setTitle here sends a tool-tip signal, two in all, while the icon signal stays at
        // one.
        QTRY_COMPARE(toolTips.messages.size(), 2);
        QCOMPARE(icons.messages.size(), 1);

        // No title brings back the idle look: a second icon signal, the idle name, no dot and an
        // empty tool-tip body, with the item still Active.
        host->commands.setTitle(std::nullopt);
        QTRY_COMPARE(icons.messages.size(), 2);
        QCOMPARE(itemProperty("IconName").toString(), QStringLiteral("com.corvanta.velmora-symbolic"));
        QCOMPARE(dotPixel(), QByteArray(4, '\0'));
        QCOMPARE(fromDBus<DBusToolTip>(itemProperty("ToolTip")).body, QString());
        QCOMPARE(itemProperty("Status"), QVariant(QStringLiteral("Active")));
    }

    // After the watcher restarts, the item registers again, so the panel's list holds its name
    // twice.
    void registersAgainWhenTheWatcherReturns()
    {
        panel->stopWatcher();
        QVERIFY(panel->startWatcher());
        QTRY_COMPARE(panel->registrations(), (QStringList{service(), service()}));
    }
};

QTEST_MAIN(TestTrayItem)
#include "test_tray_item.moc"
