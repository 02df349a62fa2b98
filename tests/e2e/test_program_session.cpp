// The real program against the stand-in, the real keychain and a panel on the session bus: a session kept
// in the keychain is restored at start (no browser needed), the tray learns who is signed in, and the tray
// menu's "Sign out" ends the session everywhere.
#include "ProgramRig.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

class TestProgramSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerDBusTrayTypes(); }

    void storedSessionIsRestoredAndTheTraySignsItOut()
    {
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(environment, QStringLiteral(VELMORA_PROJECT_URL));

        Fixture fixture(environment->pgConninfo);
        const QString userId = fixture.createUser(QStringLiteral("Erin End-to-end"));
        StandinHttp http(*environment);
        KeychainCommands keychain(kProgramService);
        const Session session = storeSignedInSession(http, userId, keychain);
        QVERIFY(!session.accessToken.isEmpty());

        TestPanel panel;
        QProcess velmora;
        const QByteArray notStarted = startProgram(panel, velmora, QStringLiteral(VELMORA_EXECUTABLE));
        QVERIFY2(notStarted.isEmpty(), notStarted.constData());

        // Restored from the keychain and found in the User table: the tray offers "Sign out".
        QTRY_COMPARE_WITH_TIMEOUT(signOutEnabled(panel), std::optional<bool>(true), 20'000);

        clickMenuItem(panel, kSignOutItem);
        QTRY_COMPARE_WITH_TIMEOUT(signOutEnabled(panel), std::optional<bool>(false), 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(!await(keychain.get(kProgramSessionKey)).has_value(), 10'000);
        // The session was ended at the service too: its refresh token no longer works.
        const HttpAnswer refreshed =
            http.send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                      {{"Content-Type", "application/json"}},
                      QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), session.refreshToken}})
                          .toJson(QJsonDocument::Compact));
        QVERIFY2(refreshed.status >= 400, refreshed.body.constData());

        clickMenuItem(panel, kQuitItem);
        QTRY_COMPARE_WITH_TIMEOUT(velmora.state(), QProcess::NotRunning, 20'000);
        const QByteArray output = velmora.readAllStandardError() + velmora.readAllStandardOutput();
        QVERIFY2(velmora.exitStatus() == QProcess::NormalExit && velmora.exitCode() == 0, output.constData());
        QVERIFY2(!output.contains(session.accessToken.toUtf8()),
                 "the access token reached the program's output");
        QVERIFY2(!output.contains(session.refreshToken.toUtf8()),
                 "the refresh token reached the program's output");
        QVERIFY2(!output.contains("failed to start"), output.constData());
    }
};

QTEST_MAIN(TestProgramSession)
#include "test_program_session.moc"
