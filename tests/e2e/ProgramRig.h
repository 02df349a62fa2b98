#pragma once

#include "src/keychain/KeychainCommands.h"
#include "tests/devstack/gateway_test_support.h"
#include "tests/host/TestPanel.h"
#include "tests/session/Await.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace velmora::testing {

// The keychain item under which the program keeps the session of the stand-in at http://127.0.0.1:54321.
inline const QString kProgramSessionKey = QStringLiteral("sb-127-auth-token");

// Signs the user in at the stand-in and keeps the session where the program looks for it after a sign-in.
inline Session storeSignedInSession(StandinHttp& http, const QString& userId, KeychainCommands& keychain)
{
    Session session = signIn(http, userId);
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

} // namespace velmora::testing
