/*
 * Table test of preferredPlatform, which takes the platform already chosen, the Wayland display
 * and the session type, and returns a platform list to use, or nothing to leave the choice to Qt.
 */
#include "src/host/DisplayPlatform.h"

#include <QTest>

using namespace velmora;

// Registered so std::optional<QByteArray> can serve as a test-data column and a QFETCH target.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestDisplayPlatform : public QObject {
    Q_OBJECT
private slots:
    void choosesXWaylandUnderWayland_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        // Any sign of Wayland, a display socket or the session type alone, should give XCB first
        // with Wayland as the fallback.
        const std::optional<QByteArray> xwaylandFirst(QByteArrayLiteral("xcb;wayland"));
        QTest::newRow("Wayland compositor")
            << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << xwaylandFirst;
        QTest::newRow("compositor without a session type")
            << QByteArray() << QByteArray("/run/user/1000/wayland-1") << QByteArray() << xwaylandFirst;
        QTest::newRow("Wayland session, no socket named")
            << QByteArray() << QByteArray() << QByteArray("wayland") << xwaylandFirst;
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11")
                                     << std::optional<QByteArray>();
        // A platform chosen already wins even under Wayland: nothing is returned, so that choice
        // is not overridden.
        QTest::newRow("the user's choice stays") << QByteArray("wayland") << QByteArray("wayland-0")
                                                 << QByteArray("wayland") << std::optional<QByteArray>();
    }

    void choosesXWaylandUnderWayland()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QFETCH(std::optional<QByteArray>, expected);
        QCOMPARE(preferredPlatform({chosen, waylandDisplay, sessionType}), expected);
    }
};

QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "test_display_platform.moc"
