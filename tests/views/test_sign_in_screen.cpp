#include "AuthStandIn.h"
#include "tests/style/QuickScene.h"
#include "ui/views/ViewsSetup.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora::testing;

class TestSignInScreen : public QObject {
    Q_OBJECT
private slots:
    void showsEachStateOfTheStore_data();
    void showsEachStateOfTheStore();
    void clickSignsInOnlyWhenIdle();
    void cancelWhileWaitingForTheBrowser();
};

void TestSignInScreen::showsEachStateOfTheStore_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("screen");
    // Each row is one store state: loading flag and error text, then the button label, status line
    // and picture name expected for it.
    QTest::newRow("idle") << false << ""
                          << "Sign in with Google"
                          << "Ready"
                          << "sign_in_idle";
    // An error long enough to wrap, to check that it stays inside a box no wider than 320 px.
    QTest::newRow("after a failure") << false
                                     << "This account has no access to Velmora. Ask an admin to add you. The "
                                        "message is long enough to wrap "
                                        "inside the box without being cut."
                                     << "Sign in with Google"
                                     << "Ready"
                                     << "sign_in_error";
    QTest::newRow("waiting") << true << ""
                             << "Waiting for the browser\u2026"
                             << "Complete sign-in in your browser"
                             << "sign_in_waiting";
}

void TestSignInScreen::showsEachStateOfTheStore()
{
    QFETCH(bool, loading);
    QFETCH(QString, error);
    QFETCH(QString, buttonText);
    QFETCH(QString, status);
    QFETCH(QString, screen);

    AuthStandIn auth;
    auth.set(false, {}, loading, error);
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load("import Velmora.Views\nSignInScreen {}", {{"auth", QVariant::fromValue(&auth)}}));

    const QStringList texts = visibleTexts(scene.root());
    QVERIFY2(texts.contains(buttonText), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(status));
    QVERIFY(texts.contains(QStringLiteral("Velmora")));
    QVERIFY(texts.contains(QStringLiteral("Time tracking for Corvanta")));
    QQuickItem* errorBox = scene.find(QStringLiteral("signInError"));
    // The error box exists only when there is error text.
    QCOMPARE(errorBox != nullptr, !error.isEmpty());
    if (errorBox) {
        QVERIFY(errorBox->width() <= 320);
        QVERIFY(texts.contains(error));
    }
    // While loading, the Google mark is removed and the button is disabled at half opacity.
    QCOMPARE(scene.find(QStringLiteral("googleMark")) != nullptr, !loading);
    QQuickItem* button = scene.find(QStringLiteral("signInButton"));
    QCOMPARE(button->isEnabled(), !loading);
    QCOMPARE(button->opacity(), loading ? 0.5 : 1.0);
    QCOMPARE(button->height(), 46.0); // 12 px padding inside a 1 px border around a 20 px line
    scene.save(screen);
}

void TestSignInScreen::clickSignsInOnlyWhenIdle()
{
    AuthStandIn auth;
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load("import Velmora.Views\nSignInScreen {}", {{"auth", QVariant::fromValue(&auth)}}));
    QQuickItem* button = scene.findByAccessibleName(QStringLiteral("Sign in with Google"));
    scene.click(button);
    QCOMPARE(auth.calls, QStringList{QStringLiteral("login")});

    // Back in the loading state, a click on the disabled button must not record a second login.
    auth.set(false, {}, true, {});
    scene.settle();
    scene.click(button);
    QCOMPARE(auth.calls.size(), 1);

    // From the keyboard.
    auth.set(false, {}, false, {});
    // Back to idle, Space on the focused button signs in just as a click does.
    button->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    QCOMPARE(auth.calls.size(), 2);
}

void TestSignInScreen::cancelWhileWaitingForTheBrowser()
{
    AuthStandIn auth;
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load("import Velmora.Views\nSignInScreen {}", {{"auth", QVariant::fromValue(&auth)}}));
    // The cancel control exists only while the screen waits for the browser.
    QVERIFY(!scene.find(QStringLiteral("signInCancel")));

    auth.set(false, {}, true, {});
    scene.settle();
    QQuickItem* cancel = scene.findByAccessibleName(QStringLiteral("Cancel"));
    QVERIFY(cancel);
    scene.save(QStringLiteral("sign_in_waiting_cancel"));
    // A click asks the store to cancel the login, and Space on the focused control sends a second
    // request.
    scene.click(cancel);
    QCOMPARE(auth.calls, QStringList{QStringLiteral("cancelLogin")});
    // From the keyboard too.
    cancel->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    QCOMPARE(auth.calls.size(), 2);
}

QTEST_MAIN(TestSignInScreen)
#include "test_sign_in_screen.moc"
