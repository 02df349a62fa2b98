#pragma once

#include "ApplicationDriver.h"
#include "PersonInput.h"
#include "ProgramRig.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::testing {

// One line of text in a menu the panel draws: where, and whether drawn dark (enabled) or greyed out.
struct MenuLine {
    QRect where;
    bool enabled = false;
};

// A person's hands and eyes on one desktop: where the pointer clicks and how the whole screen is seen.
class DesktopHands {
public:
    virtual ~DesktopHands() = default;
    // `button` 1 is the left, 3 the right; `count` 2 is a double click. Empty when done, else why not.
    virtual QString click(QPoint at, int button = 1, int count = 1) = 0;
    virtual QString moveTo(QPoint at) = 0;
    virtual QImage screen() = 0;
    // The popover's frame on the screen, as the display server has it, while it shows.
    virtual std::optional<QRect> popoverFrame() = 0;
};

// The real program under a real panel: a user with a timer running on "Internal / Administration" for a
// quarter of an hour, signed in beforehand, and the steps a person takes with the tray icon. Steps return
// empty when done, else what went wrong.
class DesktopJourney {
public:
    DesktopJourney(QString name, const StandinEnvironment& environment, AtSpiClient& atSpi,
                   DesktopHands& hands, QString screensFolder);
    ~DesktopJourney();
    DesktopJourney(const DesktopJourney&) = delete;
    DesktopJourney& operator=(const DesktopJourney&) = delete;

    // Starts the program in this environment and waits for its item at the panel's watcher and its
    // accessibility tree.
    QString start(const QProcessEnvironment& environment);
    // Ends the program through "Quit Velmora" in the panel's menu (found at `quitAt`), checks status 0.
    QString quitAt(QPoint quitAt);

    // A property of the program's tray item, read as the panel reads it.
    QVariant itemProperty(const char* name);
    QString toolTipBody();
    // Waits until the panel draws the anchor glyph inside `bar`; gives its centre.
    QString waitForIcon(const QRect& bar, QPoint& centre);

    // The steps every desktop's journey takes with the icon, each checked as a person sees it.
    // The panel shows the running timer: the icon's dot and the tool-tip with what runs.
    QString seeTheRunningTimer(QPoint icon);
    // A click on the icon closes the open popover for good (no flicker, no re-opening); a double click
    // leaves it open.
    QString closeWithTheIconAndDoubleClickOpen(QPoint icon);
    // The right click's menu: three items, "Sign out" chosen signs out (sign-in screen, bare anchor),
    // then greyed out; "Quit Velmora" ends the program with status 0.
    QString signOutAndQuitThroughTheMenu(QPoint icon);
    // A right click on the icon; the lines of the menu the panel then draws.
    QString openMenu(QPoint icon, QList<MenuLine>& lines);

    QString waitForPopover() { return m_screen.waitFor(QStringLiteral("Account")); }
    // Until the display server shows the popover's window, or no longer shows it.
    QString waitForPopoverFrame();
    QString waitForPopoverGone();
    // Watches for `ms`: empty when the popover never showed in that time.
    QString staysHidden(int ms);
    ApplicationDriver& screen() { return m_screen; }
    QProcess& program() { return m_program; }

    void shoot(const QString& step);
    // The showing accessibility tree, for failure messages (JOURNEY_STEP).
    QString describeScreen() { return m_screen.describe(); }

private:
    QString m_name;
    Fixture m_fixture;
    StandinHttp m_http;
    KeychainCommands m_keychain{kProgramService};
    DesktopHands& m_hands;
    QString m_screensFolder;
    QProcess m_program;
    ApplicationDriver m_screen;
    PersonInput m_noInput;
    int m_shots = 0;
};

// The bounding box of the dark pixels (the glyph the panel draws) inside `region` of `image`.
QRect darkPixelsIn(const QImage& image, const QRect& region);

// The lines of text of a menu that appeared between `before` and `after`, top to bottom, found outside
// `icon` (whose look changes on a click too). The panel's menus are drawn by a process the accessibility bus
// does not reach, so they are read as a person reads them: by sight.
QList<MenuLine> menuLines(const QImage& before, const QImage& after, const QRect& icon);

// Where the popover should be for a panel along `edge` whose free area is `available`: against that edge,
// over the icon, inside the screen. Empty when it is, else what is off.
QString checkPlacement(const QRect& popover, const QRect& available, const QPoint& icon, Qt::Edge edge);

} // namespace velmora::testing
