#include "PopoverFixture.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora::testing;

namespace {

// Counts the Escape presses that reach the window's root item, that is those no view took: the host hides
// the popover on exactly these.
class EscapeAtTheRoot : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

QString focusedName(QuickScene& scene)
{
    QQuickItem* item = scene.window().activeFocusItem();
    return item ? item->objectName() : QString();
}

} // namespace

// The keyboard works from the first key after the popover opens, and Escape closes what is open.
class TestPopoverKeyboard : public QObject {
    Q_OBJECT
private slots:
    void theSelectedDayHasTheKeyboardWhenThePopoverOpens();
    void escapeClosesTheMenuThePickerThenThePopover();
};

void TestPopoverKeyboard::theSelectedDayHasTheKeyboardWhenThePopoverOpens()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    QCOMPARE(focusedName(f.scene), QStringLiteral("day2")); // Wednesday, today

    // Arrows move the selection and the keyboard along the week, and stop at its ends.
    f.scene.key(Qt::Key_Right);
    QCOMPARE(f.entries.selectedDayIndex(), 3);
    QCOMPARE(focusedName(f.scene), QStringLiteral("day3"));
    for (int i = 0; i < 5; ++i)
        f.scene.key(Qt::Key_Left);
    QCOMPARE(f.entries.selectedDayIndex(), 0);
    QCOMPARE(focusedName(f.scene), QStringLiteral("day0"));
    QTest::qWait(200); // the day buttons' colour change, for the picture
    f.scene.save(QStringLiteral("keyboard_day_selected"));

    // Tab goes on to the next control; Enter on a day selects it.
    f.scene.key(Qt::Key_Tab);
    QCOMPARE(focusedName(f.scene), QStringLiteral("day1"));
    f.scene.key(Qt::Key_Return);
    QCOMPARE(f.entries.selectedDayIndex(), 1);

    // Another window took the focus (which hides the popover), then the popover opens again: the keyboard
    // starts on the selected day, wherever it was before.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Today")));
    QCOMPARE(f.entries.selectedDayIndex(), 2);
    QWindow elsewhere;
    elsewhere.resize(40, 40);
    elsewhere.show();
    elsewhere.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QVERIFY(!f.scene.window().isActive());
    f.scene.window().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&f.scene.window()));
    f.scene.settle();
    QCOMPARE(focusedName(f.scene), QStringLiteral("day2"));
    f.scene.key(Qt::Key_Space);
    QCOMPARE(f.entries.selectedDayIndex(), 2);
}

void TestPopoverKeyboard::escapeClosesTheMenuThePickerThenThePopover()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    EscapeAtTheRoot root;
    f.scene.window().contentItem()->installEventFilter(&root);

    f.scene.click(f.scene.find(QStringLiteral("avatar")));
    QVERIFY(f.scene.find(QStringLiteral("menuPanel")));
    f.scene.key(Qt::Key_Escape);
    QVERIFY(!f.scene.find(QStringLiteral("menuPanel")));
    QCOMPARE(focusedName(f.scene), QStringLiteral("avatar"));
    QCOMPARE(root.count, 0);

    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Website"))); // its task step
    QVERIFY(f.day.pickerOpen());
    f.scene.key(Qt::Key_Escape);
    QVERIFY(!f.day.pickerOpen());
    QVERIFY(!f.scene.find(QStringLiteral("projectPicker")));
    QCOMPARE(root.count, 0);

    // Nothing open: the key goes up to the window, which closes the popover.
    f.scene.click(f.scene.find(QStringLiteral("day4")));
    f.scene.key(Qt::Key_Escape);
    QCOMPARE(root.count, 1);
}

QTEST_MAIN(TestPopoverKeyboard)
#include "test_popover_keyboard.moc"
