/*
 * Drives the NoteDialog and ConfirmDialog QML components inside small scenes, loaded after
 * installViews registers the Velmora.Views types. Each scene's root appends the dialog's save,
 * confirm and close signals to a log string, and onClose also sets open to false. Tests press keys
 * and click, then compare the log, so both which signals fired and in what order are checked.
 * openNote sets required and value before open, so the dialog opens with its contents already in
 * place. Some steps save a picture of the scene.
 */
#include "tests/style/QuickScene.h"
#include "ui/views/ViewsSetup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using velmora::testing::QuickScene;
using velmora::testing::visibleTexts;

namespace {

// onSave logs "null" when the note is null, which is how a cleared note shows up in the log. The
// dialog alias lets the C++ side reach the dialog.
const QByteArray kNoteScene = R"(
    import QtQuick
    import Velmora.Views
    Rectangle {
        property string log
        property alias dialog: dialog
        color: "white"
        Text { x: 16; y: 16; text: "Website / Design"; font.pixelSize: 14 }
        NoteDialog {
            id: dialog
            title: "Website / Design · Mon 5 Jan"
            onSave: note => log += "save:" + (note === null ? "null" : note) + ";"
            onClose: { log += "close;"; open = false }
        }
    }
)";

// The confirm scene has a fixed title, message and label; only its open state is changed from C++.
const QByteArray kConfirmScene = R"(
    import QtQuick
    import Velmora.Views
    Rectangle {
        property string log
        property alias dialog: dialog
        color: "white"
        ConfirmDialog {
            id: dialog
            title: "Website / Design"
            message: "Remove this row and delete 1.50h of logged time? Its timer is running."
            confirmLabel: "Delete"
            onConfirm: log += "confirm;"
            onClose: { log += "close;"; open = false }
        }
    }
)";

QString log(const QuickScene& scene)
{
    return scene.root()->property("log").toString();
}

QQuickItem* dialogOf(const QuickScene& scene)
{
    return scene.root()->property("dialog").value<QQuickItem*>();
}

// settle lets the opening and its focus handling finish before the test types anything.
void openNote(QuickScene& scene, bool required, const QVariant& value)
{
    QQuickItem* dialog = dialogOf(scene);
    dialog->setProperty("required", required);
    dialog->setProperty("value", value);
    dialog->setProperty("open", true);
    scene.settle();
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void requiredNoteCannotBeSavedBlank();
    void noteIsSavedTrimmedWithEitherModifier_data();
    void noteIsSavedTrimmedWithEitherModifier();
    void noteFocusGoesToTheEndOfTheText();
    void cancellingThrowsTheTextAway_data();
    void cancellingThrowsTheTextAway();
    void pastedNoteIsCut();
    void noteFieldResizesInHeightOnly();
    void confirmationStartsOnCancel();
    void tabThenEnterConfirms();
    void escapeAnywhereCancels();
    void changedNoteKeepsTheUsersTyping_data();
    void changedNoteKeepsTheUsersTyping();
};

// A required note stays blank while it holds only spaces. Ctrl+Return and a click on the disabled
// Save must then log nothing and leave the dialog open.
void TestDialogs::requiredNoteCannotBeSavedBlank()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, true, QVariant());

    QVERIFY(visibleTexts(scene.root()).contains(QStringLiteral("This project needs a note")));
    QQuickItem* save = scene.find(QStringLiteral("noteSave"));
    QVERIFY(!save->isEnabled());
    QCOMPARE(save->opacity(), 0.4);
    scene.save(QStringLiteral("note_dialog_required"));

    scene.typeText(QStringLiteral("   "));
    QVERIFY(!save->isEnabled());
    scene.key(Qt::Key_Return, Qt::ControlModifier);
    scene.click(save);
    QCOMPARE(log(scene), QString());
    QVERIFY(dialogOf(scene)->isVisible());

    scene.typeText(QStringLiteral("Call with the client"));
    QVERIFY(save->isEnabled());
    QCOMPARE(scene.find(QStringLiteral("noteHint"))->property("text").toString(),
             QStringLiteral("Ctrl+\u21b5 to save"));
    scene.save(QStringLiteral("note_dialog_typed"));
    scene.click(save);
    // Save is logged first, then close.
    QCOMPARE(log(scene), QStringLiteral("save:Call with the client;close;"));
}

void TestDialogs::noteIsSavedTrimmedWithEitherModifier_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("key");
    QTest::newRow("Control+Return") << int(Qt::ControlModifier) << int(Qt::Key_Return);
    QTest::newRow("Meta+Enter") << int(Qt::MetaModifier) << int(Qt::Key_Enter);
}

// "  Menu  " is typed, then a plain Return adds a new line. The modified key then saves "Menu",
// with the spaces and the new line trimmed away, and closes.
void TestDialogs::noteIsSavedTrimmedWithEitherModifier()
{
    QFETCH(int, modifier);
    QFETCH(int, key);
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, false, QVariant());
    scene.typeText(QStringLiteral("  Menu  "));
    scene.key(Qt::Key_Return); // Enter alone adds a line
    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifier));
    QCOMPARE(log(scene), QStringLiteral("save:Menu;close;"));
}

void TestDialogs::noteFocusGoesToTheEndOfTheText()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, false, QStringLiteral("Old note"));
    QQuickItem* field = scene.find(QStringLiteral("noteField"));
    QVERIFY(field->hasActiveFocus());
    // The cursor starts at 8, the length of "Old note", so a typed "s" is added at the end.
    QCOMPARE(field->property("cursorPosition").toInt(), 8);
    scene.typeText(QStringLiteral("s"));
    scene.click(scene.find(QStringLiteral("noteSave")));
    QCOMPARE(log(scene), QStringLiteral("save:Old notes;close;"));

    // Emptying a note that is not required clears it.
    openNote(scene, false, QStringLiteral("Old note"));
    // A note that is not required and holds only spaces is saved as null, so the old note is
    // cleared rather than kept.
    field->setProperty("text", QStringLiteral("  "));
    scene.click(scene.find(QStringLiteral("noteSave")));
    QCOMPARE(log(scene), QStringLiteral("save:Old notes;close;save:null;close;"));
}

void TestDialogs::cancellingThrowsTheTextAway_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("click outside the panel") << "outside";
}

// Each of the three ways logs only "close;", so the text typed in the field is never saved.
void TestDialogs::cancellingThrowsTheTextAway()
{
    QFETCH(QString, how);
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, false, QStringLiteral("Old"));
    scene.typeText(QStringLiteral(" and new"));
    if (how == u"escape")
        scene.key(Qt::Key_Escape);
    else if (how == u"cancel")
        scene.click(scene.find(QStringLiteral("noteCancel")));
    else
        scene.clickAt(QPointF(190, 10));
    QCOMPARE(log(scene), QStringLiteral("close;"));
}

void TestDialogs::pastedNoteIsCut()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, false, QVariant());
    // 2100 characters are pasted and the field keeps the first 2000.
    QGuiApplication::clipboard()->setText(QString(2100, u'x'));
    scene.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(scene.find(QStringLiteral("noteField"))->property("text").toString().size(), 2000);
}

void TestDialogs::noteFieldResizesInHeightOnly()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, false, QVariant());
    QQuickItem* field = scene.find(QStringLiteral("noteField"));
    const QSizeF before = field->size();
    QQuickItem* handle = scene.find(QStringLiteral("noteResize"));
    // The handle is dragged from its centre by (-60, +40); only the 40 pixels down change the
    // field's size.
    const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(&scene.window(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&scene.window(), start + QPoint(-30, 20));
    QTest::mouseMove(&scene.window(), start + QPoint(-60, 40));
    QTest::mouseRelease(&scene.window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(-60, 40));
    scene.settle();
    QCOMPARE(field->width(), before.width());
    QCOMPARE(field->height(), before.height() + 40);
}

// Focus starts on Cancel, so a plain Return closes the dialog without confirming.
void TestDialogs::confirmationStartsOnCancel()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kConfirmScene));
    dialogOf(scene)->setProperty("open", true);
    scene.settle();
    QVERIFY(scene.find(QStringLiteral("confirmCancel"))->hasActiveFocus());
    QVERIFY(scene.findByAccessibleName(QStringLiteral("Website / Design")));
    scene.save(QStringLiteral("confirm_dialog"));
    scene.key(Qt::Key_Return);
    QCOMPARE(log(scene), QStringLiteral("close;"));
}

// One Tab moves focus to the confirm button, and then Return logs the confirm before the close.
void TestDialogs::tabThenEnterConfirms()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kConfirmScene));
    dialogOf(scene)->setProperty("open", true);
    scene.settle();
    scene.key(Qt::Key_Tab);
    QVERIFY(scene.find(QStringLiteral("confirmButton"))->hasActiveFocus());
    scene.save(QStringLiteral("confirm_dialog_focus_ring"));
    scene.key(Qt::Key_Return);
    QCOMPARE(log(scene), QStringLiteral("confirm;close;"));
}

// Escape closes the dialog without confirming, even while focus is on the confirm button.
void TestDialogs::escapeAnywhereCancels()
{
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kConfirmScene));
    dialogOf(scene)->setProperty("open", true);
    scene.settle();
    scene.key(Qt::Key_Tab);
    scene.key(Qt::Key_Escape);
    QCOMPARE(log(scene), QStringLiteral("close;"));
}

// Once the user has typed, a new value from outside is ignored and "Old more" stays. A field the
// user has not touched takes the new value.
void TestDialogs::changedNoteKeepsTheUsersTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("newValue");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the same note again, typed") << " more" << QVariant(QStringLiteral("Old")) << "Old more";
    QTest::newRow("another note, typed") << " more" << QVariant(QStringLiteral("Other")) << "Old more";
    QTest::newRow("note removed, typed") << " more" << QVariant() << "Old more";
    QTest::newRow("another note, untouched") << "" << QVariant(QStringLiteral("Other")) << "Other";
}

void TestDialogs::changedNoteKeepsTheUsersTyping()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, newValue);
    QFETCH(QString, expected);
    QuickScene scene;
    velmora::installViews(scene.engine());
    QVERIFY(scene.load(kNoteScene));
    openNote(scene, false, QStringLiteral("Old"));
    scene.typeText(typed);
    dialogOf(scene)->setProperty("value", newValue);
    scene.settle();
    QCOMPARE(scene.find(QStringLiteral("noteField"))->property("text").toString(), expected);
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
