/*
 * Writes a small QML root to a temporary folder, mounts it in a PopoverWindow and presses Escape
 * with the window active. The focused inner item accepts Escape only when the root's takes
 * property is set, and Escape with a modifier must also leave the popover open. After each press
 * the window is shown again and a plain A key must keep it visible.
 */
#include "src/popover/PopoverWindow.h"
#include "tests/support/ManualClock.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::testing::ManualClock;

// Escape closes the popover unless a view inside it takes the key (a dialog, the picker, the menu or a
// field).
class TestPopoverEscape : public QObject {
    Q_OBJECT
private slots:
    void escapeHidesThePopoverWhenNothingInsideTakesIt_data()
    {
        QTest::addColumn<bool>("takenInside");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("hides");
        QTest::newRow("nothing takes it") << false << int(Qt::NoModifier) << true;
        QTest::newRow("a view inside takes it") << true << int(Qt::NoModifier) << false;
        QTest::newRow("with a modifier") << false << int(Qt::ShiftModifier) << false;
    }
    void escapeHidesThePopoverWhenNothingInsideTakesIt()
    {
        QFETCH(bool, takenInside);
        QFETCH(int, modifiers);
        QFETCH(bool, hides);
        QTemporaryDir folder;
        QFile root(folder.filePath(QStringLiteral("Root.qml")));
        QVERIFY(root.open(QIODevice::WriteOnly));
        // The inner item has focus, so Escape reaches it first; accepting the event is how it
        // keeps the key from the popover.
        root.write("import QtQuick\n"
                   "Item {\n"
                   "    property bool takes: false\n"
                   "    Item { objectName: \"inside\"; focus: true\n"
                   "        Keys.onEscapePressed: event => event.accepted = parent.takes }\n"
                   "}\n");
        root.close();

        ManualClock clock;
        PopoverWindow popover(clock);
        QVERIFY(popover.mountRoot(QUrl::fromLocalFile(root.fileName())));
        // Set before showing, so the key handler reads this row's value on the first press.
        popover.window().rootObject()->setProperty("takes", takenInside);
        popover.window().show();
        popover.window().requestActivate();
        // Key clicks go to the active focus item, so the window must be active and have one, or
        // the press would test nothing.
        QVERIFY(QTest::qWaitForWindowActive(&popover.window()));
        QVERIFY(popover.window().activeFocusItem());

        QTest::keyClick(&popover.window(), Qt::Key_Escape, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(popover.isVisible(), !hides);
        // Other keys never close it.
        popover.window().show();
        QTest::keyClick(&popover.window(), Qt::Key_A);
        QVERIFY(popover.isVisible());
    }
};

QTEST_MAIN(TestPopoverEscape)
#include "test_popover_escape.moc"
