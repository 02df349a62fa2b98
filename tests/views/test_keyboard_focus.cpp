/*
 * Checks keyboard focus in the popover by pressing Tab and Backtab through the scene and reading
 * which item holds active focus, identified by its accessible name. Visible focus rings are
 * measured by counting strongly blue pixels in a band around the focused item's edge. Grabs are
 * taken before and after the key press, so blue that was already drawn there does not count. The
 * dialog and picker tests check that Tab keeps cycling among the controls inside them and that
 * Escape or the chosen button closes them.
 */
#include "PopoverFixture.h"

#include <QQuickItem>
#include <QTest>

using namespace velmora::testing;

namespace {

// Reads the name from the Accessible attached object, found among the item's QObject children; a
// null item, or one without that attached object, gives an empty name.
QString accessibleName(const QQuickItem* item)
{
    for (const QObject* child : item ? item->children() : QObjectList())
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("name").toString();
    return {};
}

bool isInside(const QQuickItem* item, const QQuickItem* scope)
{
    // Walks up the visual parent chain, so a null item is never inside and an item counts as
    // inside itself.
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (i == scope)
            return true;
    return false;
}

// Presses Tab `times` times; the names of the controls that took the focus, or "outside" for one that is not
// inside `scope`.
QStringList tabWithin(QuickScene& scene, const QQuickItem* scope, int times)
{
    QStringList visited;
    for (int i = 0; i < times; ++i) {
        scene.key(Qt::Key_Tab);
        const QQuickItem* focused = scene.window().activeFocusItem();
        visited << (isInside(focused, scope) ? accessibleName(focused) : QStringLiteral("outside"));
    }
    return visited;
}

// Pixels of the ring's blue (also at the weekend days' 60 % opacity, over either look) in the band 3 px
// either side of the item's edge, where its ring is drawn.
int ringPixels(const QImage& image, const QQuickItem* item)
{
    // The item's rect in scene coordinates, widened to whole pixels; the band is outer minus
    // inner, e.g. a 40×20 item gives 46×26 − 34×14 = 720 pixels.
    const QRect edge = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    const QRect outer = edge.adjusted(-3, -3, 3, 3);
    const QRect inner = edge.adjusted(3, 3, -3, -3);
    const qreal ratio = image.devicePixelRatio();
    int count = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y))
                continue;
            // The coordinates are logical, so they are scaled by the grab's device pixel ratio to
            // reach the image pixel.
            const QColor c = image.pixelColor(QPoint(x, y) * ratio);
            // Blue at least 100 above red is taken as ring colour; the bool adds 0 or 1.
            count += c.blue() - c.red() >= 100;
        }
    return count;
}

void seedDay(PopoverFixture& f)
{
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
}

} // namespace

class TestKeyboardFocus : public QObject {
    Q_OBJECT
private slots:
    void everyControlShowsItsKeyboardFocus_data();
    void everyControlShowsItsKeyboardFocus();
    void aClickShowsNoRing();
    void confirmationKeepsTheFocus();
    void noteDialogTabsBetweenItsControls();
    void pickerKeepsTheFocusAndEscapeCloses();
};

void TestKeyboardFocus::everyControlShowsItsKeyboardFocus_data()
{
    // The data rows supply the `dark` flag fetched below, so the test runs once for each look.
    PopoverFixture::addLooks();
}

void TestKeyboardFocus::everyControlShowsItsKeyboardFocus()
{
    QFETCH(bool, dark);
    PopoverFixture f;
    seedDay(f);
    QVERIFY(f.mountRoot());
    f.setDark(dark);
    QStringList ringed;
    QStringList bare;
    // 22 presses must pass every control in the list below at least once.
    for (int i = 0; i < 22; ++i) {
        // The grab before the press is the baseline, so blue pixels already in the item's band are
        // subtracted.
        const QImage before = f.scene.grab();
        f.scene.key(Qt::Key_Tab);
        QQuickItem* focused = f.scene.window().activeFocusItem();
        const QString name = accessibleName(focused);
        // Unnamed focus targets and controls already found ringed are skipped; a control found
        // bare is measured again if Tab reaches it again.
        if (name.isEmpty() || ringed.contains(name))
            continue;
        const QImage after = f.scene.grab();
        const int perimeter = int(2 * (focused->width() + focused->height()));
        // A ring must add at least half the perimeter's worth of pixels: for a 40×20 control that
        // is 60 of the 720 band pixels.
        if (ringPixels(after, focused) - ringPixels(before, focused) >= perimeter / 2)
            ringed << name;
        else
            bare << name;
        if (name == u"Today" || name == u"Start timer")
            f.scene.save(QStringLiteral("focus_ring_%1_%2")
                             .arg(name == u"Today" ? QStringLiteral("today") : QStringLiteral("start_timer"),
                                  dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    QVERIFY2(bare.isEmpty(), qPrintable(QStringLiteral("no ring: ") + bare.join(u'|')));
    for (const char* name : {"Account", "Previous week", "Today", "Next week", "Mon 5", "Wed 7", "Sun 11",
                             "Website / Design", "Add a note", "Remove Website / Design", "Decrease hours",
                             "1.00h", "Increase hours", "Start timer", "Add project"})
        QVERIFY2(ringed.contains(QString::fromLatin1(name)), qPrintable(ringed.join(u'|')));
}

void TestKeyboardFocus::aClickShowsNoRing()
{
    PopoverFixture f;
    seedDay(f);
    QVERIFY(f.mountRoot());
    QQuickItem* today = f.scene.find(QStringLiteral("todayButton"));
    // Measured before the click, as the button's band may already hold blue.
    const int before = ringPixels(f.scene.grab(), today);
    f.scene.click(today);
    QVERIFY(today->hasActiveFocus());
    // Mouse focus gives active focus but draws no ring: the band count stays the same.
    QCOMPARE(ringPixels(f.scene.grab(), today), before);
}

void TestKeyboardFocus::confirmationKeepsTheFocus()
{
    PopoverFixture f;
    seedDay(f);
    QVERIFY(f.mountRoot());
    QQuickItem* row = f.scene.find(QStringLiteral("row_Website / Design"));
    f.scene.hover(row);
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Remove Website / Design")));
    QQuickItem* dialog = f.scene.find(QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    const QStringList visited = tabWithin(f.scene, dialog, 5);
    // Tab from Delete alternates between the two buttons and never leaves the dialog.
    QCOMPARE(visited, (QStringList{"Delete", "Cancel", "Delete", "Cancel", "Delete"}));
    // Backtab from Delete lands on Cancel.
    f.scene.key(Qt::Key_Backtab);
    QCOMPARE(accessibleName(f.scene.window().activeFocusItem()), QStringLiteral("Cancel"));
    f.scene.save(QStringLiteral("confirm_dialog_cancel_focused"));
    // Space presses the focused Cancel: the dialog closes and the entry is kept.
    f.scene.key(Qt::Key_Space);
    QVERIFY(!f.scene.find(QStringLiteral("confirmDialog")));
    QCOMPARE(f.queries.entries.size(), 1);
}

void TestKeyboardFocus::noteDialogTabsBetweenItsControls()
{
    PopoverFixture f;
    seedDay(f);
    QVERIFY(f.mountRoot());
    // Clicking the row text opens the note dialog with the field focused.
    f.scene.click(f.scene.find(QStringLiteral("rowText")));
    QQuickItem* dialog = f.scene.find(QStringLiteral("noteDialog"));
    QQuickItem* field = f.scene.find(QStringLiteral("noteField"));
    QVERIFY(field->hasActiveFocus());
    f.scene.typeText(QStringLiteral("Draft"));
    f.scene.key(Qt::Key_Tab);
    QCOMPARE(field->property("text").toString(), QStringLiteral("Draft")); // no tab character typed
    // Tab leaves the note field for Cancel instead of being typed into it.
    QCOMPARE(accessibleName(f.scene.window().activeFocusItem()), QStringLiteral("Cancel"));
    f.scene.key(Qt::Key_Tab);
    QCOMPARE(accessibleName(f.scene.window().activeFocusItem()), QStringLiteral("Save"));
    f.scene.save(QStringLiteral("note_dialog_save_focused"));
    f.scene.key(Qt::Key_Tab);
    // Tab from Save wraps back to the field.
    QVERIFY(field->hasActiveFocus());
    f.scene.key(Qt::Key_Backtab);
    QCOMPARE(accessibleName(f.scene.window().activeFocusItem()), QStringLiteral("Save"));
    QVERIFY(isInside(f.scene.window().activeFocusItem(), dialog));
    // Return presses the focused Save, which stores the typed note on the entry.
    f.scene.key(Qt::Key_Return);
    QCOMPARE(f.queries.entries[0].description, std::optional<QString>(QStringLiteral("Draft")));

    // Escape closes it from a button too.
    f.scene.click(f.scene.find(QStringLiteral("rowText")));
    // One Tab moves focus from the field onto a button before Escape is pressed.
    f.scene.key(Qt::Key_Tab);
    f.scene.key(Qt::Key_Escape);
    QVERIFY(!f.scene.find(QStringLiteral("noteDialog")));
}

void TestKeyboardFocus::pickerKeepsTheFocusAndEscapeCloses()
{
    PopoverFixture f;
    seedDay(f);
    QVERIFY(f.mountRoot());
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    QQuickItem* picker = f.scene.find(QStringLiteral("projectPicker"));
    QVERIFY(picker);
    // Six presses, checked for staying inside the picker and for reaching both Close and a
    // project.
    const QStringList visited = tabWithin(f.scene, picker, 6);
    QVERIFY2(!visited.contains(QStringLiteral("outside")) && visited.contains(QStringLiteral("Close")) &&
                 visited.contains(QStringLiteral("Website")),
             qPrintable(visited.join(u'|')));
    f.scene.save(QStringLiteral("picker_keyboard_focus"));
    f.scene.key(Qt::Key_Escape);
    QVERIFY(!f.scene.find(QStringLiteral("projectPicker")));
}

QTEST_MAIN(TestKeyboardFocus)
#include "test_keyboard_focus.moc"
