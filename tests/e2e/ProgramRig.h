#pragma once

#include "src/keychain/KeychainCommands.h"
#include "src/tray/DBusTrayTypes.h"
#include "tests/devstack/gateway_test_support.h"
#include "tests/host/TestPanel.h"
#include "tests/session/Await.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace velmora::testing {

// The keychain service of the program.
inline const QString kProgramService = QStringLiteral("com.corvanta.velmora");
// The keychain item under which the program keeps the session of the stand-in at http://127.0.0.1:54321.
inline const QString kProgramSessionKey = QStringLiteral("sb-127-auth-token");

// Signs the user in at the stand-in and keeps the session where the program looks for it after a sign-in.
inline Session storeSignedInSession(StandinHttp& http, const QString& userId, KeychainCommands& keychain,
                                    const Headers& extraHeaders = {})
{
    Session session = signIn(http, userId, extraHeaders);
    await(keychain.set(kProgramSessionKey,
                       QString::fromUtf8(QJsonDocument(session.answer).toJson(QJsonDocument::Compact))));
    return session;
}

// Starts the real program with the panel as its desktop's tray; empty when its item registered, else why
// not.
inline QByteArray startProgram(TestPanel& panel, QProcess& program, const QString& executable)
{
    if (!panel.startWatcher())
        return "could not play the StatusNotifierWatcher";
    program.start(executable, {});
    if (!program.waitForStarted())
        return "the program did not start";
    QElapsedTimer waited;
    waited.start();
    while (panel.registrations().isEmpty() && program.state() != QProcess::NotRunning &&
           waited.elapsed() < 20'000)
        QTest::qWait(50);
    if (panel.registrations().isEmpty())
        return "no tray item registered: " + program.readAllStandardError();
    return {};
}

// The items the session's StatusNotifierWatcher holds.
inline QStringList watcherRegistrations()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    auto get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << watcher << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5'000);
    return reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
}

// The program's tray item as the panel sees it.
inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
inline const QString kMenuPath = QStringLiteral("/MenuBar");
inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
constexpr int kSignOutItem = 2;
constexpr int kQuitItem = 4;

// Enabled flag of the "Sign out" item as the panel reads it (absent means enabled).
inline std::optional<bool> signOutEnabled(TestPanel& panel)
{
    const QDBusMessage reply = panel.call(panel.registrations().constLast(), kMenuPath, kMenuInterface,
                                          QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1).value<QDBusArgument>());
    for (const DBusMenuLayoutItem& item : root.children)
        if (item.id == kSignOutItem)
            return item.properties.value(QStringLiteral("enabled"), true).toBool();
    return std::nullopt;
}

inline void clickMenuItem(TestPanel& panel, int item)
{
    panel.call(panel.registrations().constLast(), kMenuPath, kMenuInterface, QStringLiteral("Event"),
               {item, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
}

// The text the panel shows beside the icon.
inline QString trayLabel(TestPanel& panel)
{
    return panel.property(panel.registrations().constLast(), kItemPath, kItemInterface, "XAyatanaLabel")
        .toString();
}

// A left click on the icon at this point of the screen.
inline void activateItem(TestPanel& panel, int x, int y)
{
    panel.call(panel.registrations().constLast(), kItemPath, kItemInterface, QStringLiteral("Activate"),
               {x, y});
}

} // namespace velmora::testing
