/*
 * Unit-tests the view layer's pure rules without any scene: stepping and committing hours, the
 * text shown when editing starts, note saving, hints and length limit, the choice of screen, the
 * avatar letter, when a user change reloads data, and the week label. Most cases are data-driven:
 * a _data slot fills QTest columns, and the slot of the same name fetches them, calls one rule and
 * compares its result. Time-dependent rules receive the fixed kNow instead of reading the clock,
 * so elapsed minutes come out exact.
 */
#include "ui/views/HoursRules.h"
#include "ui/views/NoteRules.h"
#include "ui/views/ShellRules.h"

#include <QTest>
#include <QTimeZone>

using namespace velmora;

using OptionalHours = std::optional<double>;
using OptionalNote = std::optional<QString>;
// Registers the optional and rule result types so QTest columns and QFETCH can carry them.
Q_DECLARE_METATYPE(OptionalHours)
Q_DECLARE_METATYPE(OptionalNote)
Q_DECLARE_METATYPE(velmora::HoursStep)
Q_DECLARE_METATYPE(velmora::NoteSave)
Q_DECLARE_METATYPE(velmora::Screen)

namespace {
constexpr qint64 kNow = 1'767'600'000'000; // 2026-01-05 09:00 in Berlin
// Gives the instant the given number of minutes before kNow, as a UTC ISO string with
// milliseconds, and serves as a running timer's start.
QString minutesBefore(int minutes)
{
    return QDateTime::fromMSecsSinceEpoch(kNow - minutes * 60'000LL, QTimeZone::utc())
        .toString(Qt::ISODateWithMs);
}
} // namespace

class TestViewRules : public QObject {
    Q_OBJECT
private slots:
    void step_data();
    void step();
    void commit_data();
    void commit();
    void editingText_data();
    void editingText();
    void hoursValueTreatsNonNumbersAsZero();
    void noteSave_data();
    void noteSave();
    void noteHintAndSaveButton_data();
    void noteHintAndSaveButton();
    void noteIsClampedToTwoThousandCharacters();
    void screen_data();
    void screen();
    void avatar_data();
    void avatar();
    void reloadOnUserChange();
    void weekLabel_data();
    void weekLabel();
};

void TestViewRules::step_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("canDelete");
    QTest::addColumn<HoursStep>("expected");
    using K = HoursStep::Kind;
    // Steps down never go below zero. From 0 nothing happens (a default HoursStep). From exactly
    // 0.5 the row is deleted when deleting is allowed, or else set to 0. From 0.25 the result is
    // clamped to 0 rather than deleted. Steps up have no cap.
    QTest::newRow("up from 0") << 0.0 << 0.5 << true << HoursStep{K::Change, 0.5};
    QTest::newRow("down from 0 does nothing") << 0.0 << -0.5 << true << HoursStep{};
    QTest::newRow("down from 0.5 removes the row") << 0.5 << -0.5 << true << HoursStep{K::Delete, 0};
    QTest::newRow("down from 0.5 without delete sets 0") << 0.5 << -0.5 << false << HoursStep{K::Change, 0};
    QTest::newRow("down from 0.25 asks for 0") << 0.25 << -0.5 << true << HoursStep{K::Change, 0};
    QTest::newRow("down from 2") << 2.0 << -0.5 << true << HoursStep{K::Change, 1.5};
    QTest::newRow("no upper bound") << 200.0 << 0.5 << true << HoursStep{K::Change, 200.5};
}

void TestViewRules::step()
{
    QFETCH(double, value);
    QFETCH(double, delta);
    QFETCH(bool, canDelete);
    QFETCH(HoursStep, expected);
    const HoursStep outcome = hoursStep(value, delta, canDelete);
    // The kind and the hours are compared separately, the kind as an int.
    QCOMPARE(int(outcome.kind), int(expected.kind));
    QCOMPARE(outcome.hours, expected.hours);
}

void TestViewRules::commit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("running");
    QTest::addColumn<OptionalHours>("expected");
    // "1:30" reads as hours and minutes and "1,5" as a decimal comma, both giving 1.5. An
    // unchanged value is sent only for a running row. Unparsable, empty and negative text send
    // nothing, while zero is sent.
    QTest::newRow("hours and minutes") << "1:30" << 0.0 << false << OptionalHours(1.5);
    QTest::newRow("decimal comma") << "1,5" << 0.0 << false << OptionalHours(1.5);
    QTest::newRow("same value on an idle row sends nothing") << "1.5" << 1.5 << false << OptionalHours();
    QTest::newRow("same value on a running row re-anchors") << "1.5" << 1.5 << true << OptionalHours(1.5);
    QTest::newRow("zero goes to the backend") << "0" << 2.0 << false << OptionalHours(0.0);
    QTest::newRow("text that does not parse") << "abc" << 2.0 << false << OptionalHours();
    QTest::newRow("empty text") << "" << 2.0 << true << OptionalHours();
    QTest::newRow("negative amount") << "-1" << 2.0 << true << OptionalHours();
}

void TestViewRules::commit()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, running);
    QFETCH(OptionalHours, expected);
    QCOMPARE(hoursCommit(text, value, running), expected);
}

void TestViewRules::editingText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<OptionalNote>("timerStartedAt");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("idle at 0 opens empty") << 0.0 << OptionalNote() << "decimal"
                                           << "";
    QTest::newRow("idle decimal, no unit") << 1.5 << OptionalNote() << "decimal"
                                           << "1.50";
    QTest::newRow("idle hours and minutes") << 1.5 << OptionalNote() << "hours_minutes"
                                            << "1:30";
    // A running row adds the time since its start to the stored value: 1.0 plus 15 minutes is 1.25
    // hours, shown as "1.25", and 0 plus 45 minutes in hours_minutes is "0:45". An idle row at 0
    // opens with an empty field.
    QTest::newRow("running counts the elapsed minutes") << 1.0 << OptionalNote(minutesBefore(15)) << "decimal"
                                                        << "1.25";
    QTest::newRow("running from 0") << 0.0 << OptionalNote(minutesBefore(45)) << "hours_minutes"
                                    << "0:45";
}

void TestViewRules::editingText()
{
    QFETCH(double, value);
    QFETCH(OptionalNote, timerStartedAt);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(startEditingText(value, timerStartedAt, kNow, format), expected);
}

void TestViewRules::hoursValueTreatsNonNumbersAsZero()
{
    // An empty variant, a string that is not a number and NaN all read as 0.
    QCOMPARE(hoursValue(QVariant()), 0.0);
    QCOMPARE(hoursValue(QVariant(QStringLiteral("x"))), 0.0);
    QCOMPARE(hoursValue(QVariant(std::nan(""))), 0.0);
    QCOMPARE(hoursValue(QVariant(2.5)), 2.5);
}

void TestViewRules::noteSave_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalNote>("value");
    QTest::addColumn<bool>("required");
    QTest::addColumn<NoteSave>("expected");
    // In NoteSave the first field says whether the dialog closes. The second is empty when nothing
    // is saved, and holds an empty inner optional when the note is cleared.
    const auto save = [](OptionalNote note) {
        return NoteSave{true, std::optional<OptionalNote>(note)};
    };
    QTest::newRow("new note is trimmed")
        << "  Fixed the menu  " << OptionalNote() << false << save(QStringLiteral("Fixed the menu"));
    // Old and new text are compared after trimming, so "Menu " equals " Menu" and nothing is
    // saved.
    QTest::newRow("unchanged note closes without saving")
        << "Menu " << OptionalNote(" Menu") << false << NoteSave{true, std::nullopt};
    QTest::newRow("blank clears a note") << "   " << OptionalNote("Menu") << false << save(std::nullopt);
    QTest::newRow("blank with no note before closes silently")
        << "  " << OptionalNote() << false << NoteSave{true, std::nullopt};
    // A required note that is blank keeps the dialog open with nothing to save.
    QTest::newRow("required and blank stays open") << "  " << OptionalNote() << true << NoteSave{};
    QTest::newRow("required with text saves")
        << "Call" << OptionalNote() << true << save(QStringLiteral("Call"));
}

void TestViewRules::noteSave()
{
    QFETCH(QString, text);
    QFETCH(OptionalNote, value);
    QFETCH(bool, required);
    QFETCH(NoteSave, expected);
    QCOMPARE(velmora::noteSave(text, value, required), expected);
}

void TestViewRules::noteHintAndSaveButton_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("canSave");
    const QString shortcut = QStringLiteral("Ctrl+\u21b5 to save");
    QTest::newRow("required and empty") << true << ""
                                        << "This project needs a note" << false;
    // Spaces and newlines count as empty for a required note.
    QTest::newRow("required and spaces") << true << " \n "
                                         << "This project needs a note" << false;
    QTest::newRow("required with text") << true << "x" << shortcut << true;
    QTest::newRow("optional and empty") << false << "" << shortcut << true;
}

void TestViewRules::noteHintAndSaveButton()
{
    QFETCH(bool, required);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(bool, canSave);
    QCOMPARE(noteHint(required, text), hint);
    QCOMPARE(canSaveNote(required, text), canSave);
}

void TestViewRules::noteIsClampedToTwoThousandCharacters()
{
    QCOMPARE(clampNote(QString(2500, u'a')).size(), 2000);
    QCOMPARE(clampNote(QStringLiteral("short")), QStringLiteral("short"));
    // A character outside the basic plane straddling the limit is dropped whole.
    const QString text = QString(1999, u'a') + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
    QCOMPARE(clampNote(text), QString(1999, u'a'));
}

void TestViewRules::screen_data()
{
    QTest::addColumn<bool>("checking");
    QTest::addColumn<bool>("authenticated");
    QTest::addColumn<bool>("hasUser");
    QTest::addColumn<Screen>("expected");
    QTest::newRow("start-up check, nobody signed in") << true << false << false << Screen::Spinner;
    QTest::newRow("start-up check, signed in already") << true << true << true << Screen::Main;
    QTest::newRow("signed in") << false << true << true << Screen::Main;
    QTest::newRow("authenticated without a user") << false << true << false << Screen::SignIn;
    QTest::newRow("signed out") << false << false << false << Screen::SignIn;
}

void TestViewRules::screen()
{
    QFETCH(bool, checking);
    QFETCH(bool, authenticated);
    QFETCH(bool, hasUser);
    QFETCH(Screen, expected);
    QCOMPARE(chooseScreen(checking, authenticated, hasUser), expected);
}

void TestViewRules::avatar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");
    // The first character of the name is used as written, so lower case stays. An empty name falls
    // back to the e-mail's first character, and having neither gives "?".
    QTest::newRow("name") << "ada Lovelace"
                          << "x@corvanta.com"
                          << "a";
    QTest::newRow("empty name, e-mail") << ""
                                        << "Bob@corvanta.com"
                                        << "B";
    QTest::newRow("neither") << ""
                             << ""
                             << "?";
    // A character outside the basic plane is taken whole, with both of its surrogates.
    QTest::newRow("character outside the basic plane")
        << QString::fromUcs4(U"\U0001D49C da") << "" << QString::fromUcs4(U"\U0001D49C");
}

void TestViewRules::avatar()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    QCOMPARE(avatarLetter(name, email), expected);
}

void TestViewRules::reloadOnUserChange()
{
    // Data reloads when a non-empty user id appears or replaces another one. The same id, or
    // signing out to an empty id, does not reload.
    QVERIFY(userChangeReloads(QString(), QStringLiteral("u1")));
    QVERIFY(userChangeReloads(QStringLiteral("u1"), QStringLiteral("u2")));
    QVERIFY(!userChangeReloads(QStringLiteral("u1"), QStringLiteral("u1")));
    QVERIFY(!userChangeReloads(QStringLiteral("u1"), QString()));
}

void TestViewRules::weekLabel_data()
{
    QTest::addColumn<QDate>("monday");
    QTest::addColumn<QString>("expected");
    // Labels run from Monday to Sunday. The month is repeated only when the week crosses into the
    // next month, and the year is not shown.
    QTest::newRow("across the year") << QDate(2025, 12, 29) << "Dec 29 - Jan 4";
    QTest::newRow("starts on the 1st") << QDate(2025, 9, 1) << "Sep 1 - 7";
    QTest::newRow("across a month") << QDate(2026, 3, 30) << "Mar 30 - Apr 5";
    QTest::newRow("daylight-saving change") << QDate(2026, 3, 23) << "Mar 23 - 29";
}

void TestViewRules::weekLabel()
{
    QFETCH(QDate, monday);
    QFETCH(QString, expected);
    // The free function, given the Monday's start of day, and ShellRules::week, given the date,
    // must produce the same label.
    QCOMPARE(velmora::weekLabel(monday.startOfDay()), expected);
    QCOMPARE(ShellRules().week(monday), expected);
}

QTEST_MAIN(TestViewRules)
#include "test_view_rules.moc"
