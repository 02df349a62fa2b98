/*
 * Runs one journey of the program's panel item on a real desktop. The constructor clears old
 * screenshots and any stored session, creates a user whose timer has been running for 15 minutes,
 * and stores a signed-in session for that user. start launches the program, waits until the
 * panel's watcher holds its status item and then attaches the accessibility driver. The steps then
 * check the item's D-Bus properties and the screen's pixels: darkPixelsIn locates the icon,
 * menuLines finds the menu by comparing screenshots, and the popover is polled through m_hands.
 * Each step returns an empty string or the first failure, and the destructor stops the program and
 * removes the session again.
 */
#include "DesktopJourney.h"

#include "tests/support/ProcessEnd.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <initializer_list>

namespace velmora::testing {

namespace {

// The name built from the program's process id, which start looks for among the watcher's
// registrations and which itemProperty calls.
QString itemService(const QProcess& program)
{
    return QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(program.processId());
}

} // namespace

DesktopJourney::DesktopJourney(QString name, const StandinEnvironment& environment, AtSpiClient& atSpi,
                               DesktopHands& hands, QString screensFolder)
    : m_name(std::move(name)), m_fixture(environment.pgConninfo), m_http(environment), m_hands(hands),
      m_screensFolder(std::move(screensFolder) + QLatin1Char('/') + m_name), m_screen(atSpi, m_noInput)
{
    QDir(m_screensFolder).removeRecursively();
    // Removes a session left in the keychain by an earlier run before the fresh one is stored.
    if (await(m_keychain.get(kProgramSessionKey)))
        await(m_keychain.remove(kProgramSessionKey));
    const QString userId = m_fixture.createUser(QStringLiteral("Dana Desktop"));
    // The entry started 15 minutes ago with 0 hours, which is why seeTheRunningTimer expects 0.25
    // on the tool-tip.
    m_fixture.sql().exec(
        "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
        "timer_started_at) values ($1::uuid, 'project-internal', 'task-internal-admin', current_date, 0, "
        "now() - interval '15 minutes')",
        {userId.toStdString()});
    storeSignedInSession(m_http, userId, m_keychain);
}

DesktopJourney::~DesktopJourney()
{
    // The program gets 10 s to end after terminate before it is killed.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(10'000))
            m_program.kill();
    }
    if (await(m_keychain.get(kProgramSessionKey)))
        await(m_keychain.remove(kProgramSessionKey));
}

QString DesktopJourney::start(const QProcessEnvironment& environment)
{
    m_program.setProcessEnvironment(environment);
    m_program.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    if (!m_program.waitForStarted())
        return QStringLiteral("the program did not start");
    QDeadlineTimer deadline(30'000);
    // Searches the registrations joined into one string, so a match is a plain substring. The wait
    // gives up after 30 s or when the program has exited, and reports the program's standard
    // error.
    while (!watcherRegistrations().join(QLatin1Char(' ')).contains(itemService(m_program))) {
        if (deadline.hasExpired() || m_program.state() == QProcess::NotRunning)
            return QStringLiteral("the panel's watcher never held the program's item: ") +
                   QString::fromUtf8(m_program.readAllStandardError());
        QTest::qWait(100);
    }
    // Only after the item shows does the wait move on to the program's accessibility root, which
    // has 20 s to appear.
    return m_screen.attach(m_program.processId(), 20'000);
}

QString DesktopJourney::quitAt(QPoint quitAt)
{
    if (QString failed = m_hands.click(quitAt); !failed.isEmpty())
        return failed;
    if (!waitForEnd(m_program, 20'000))
        return QStringLiteral("the program did not quit from the panel's menu");
    // Quitting counts only as a normal exit with code 0.
    if (m_program.exitStatus() != QProcess::NormalExit || m_program.exitCode() != 0)
        return QStringLiteral("the program ended with status %1").arg(m_program.exitCode());
    return {};
}

QVariant DesktopJourney::itemProperty(const char* name)
{
    auto get = QDBusMessage::createMethodCall(itemService(m_program), kItemPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get << kItemInterface << QString::fromLatin1(name);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5'000);
    // No error check is made on the reply: a failed call gives an invalid QVariant, which callers
    // read as an empty name or as no tool-tip.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QString DesktopJourney::toolTipBody()
{
    const QVariant value = itemProperty("ToolTip");
    // A missing ToolTip property or one that cannot be read gives an empty body, which
    // signOutAndQuitThroughTheMenu treats as "nothing running".
    if (!value.canConvert<QDBusArgument>())
        return {};
    return qdbus_cast<DBusToolTip>(value.value<QDBusArgument>()).body;
}

QString DesktopJourney::waitForIcon(const QRect& bar, QPoint& centre)
{
    QDeadlineTimer deadline(20'000);
    do {
        const QRect glyph = darkPixelsIn(m_hands.screen(), bar);
        // The anchor, not a stray pixel of the panel's frame.
        if (glyph.width() >= 8 && glyph.height() >= 8) {
            centre = glyph.center();
            return {};
        }
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return QStringLiteral("the panel drew no icon in %1,%2 %3×%4")
        .arg(bar.x())
        .arg(bar.y())
        .arg(bar.width())
        .arg(bar.height());
}

QString DesktopJourney::seeTheRunningTimer(QPoint icon)
{
    // 0.25 hours is the 15 minutes set up in the constructor.
    const QString running = QStringLiteral("Internal / Administration \u2014 0.25");
    QDeadlineTimer deadline(20'000);
    while (toolTipBody() != running) {
        if (deadline.hasExpired())
            return QStringLiteral("the tool-tip says \"%1\", not \"%2\"").arg(toolTipBody(), running);
        QTest::qWait(100);
    }
    const QString iconName = itemProperty("IconName").toString();
    if (iconName != QStringLiteral("com.corvanta.velmora-running-symbolic"))
        return QStringLiteral("the icon is %1, not the running one").arg(iconName);
    if (QString failed = m_hands.moveTo(icon); !failed.isEmpty())
        return failed;
    // The wait gives the tool-tip time to appear under the pointer before the screenshot.
    QTest::qWait(1500);
    shoot(QStringLiteral("icon-and-tool-tip"));
    return {};
}

QString DesktopJourney::closeWithTheIconAndDoubleClickOpen(QPoint icon)
{
    // Runs the steps in order and stops at the first failure. A click opens the popover, and a
    // second click closes it, after which it must stay away for 1.5 s. A double click must leave
    // it open, and a last click closes it.
    for (const auto& step : std::initializer_list<std::function<QString()>>{
             [&] { return m_hands.click(icon); }, [&] { return waitForPopover(); },
             [&] { return waitForPopoverFrame(); },
             [&] {
                 QTest::qWait(800);
                 return m_hands.click(icon);
             },
             [&] { return waitForPopoverGone(); }, [&] { return staysHidden(1500); },
             [&] {
                 shoot(QStringLiteral("closed-by-the-icon"));
                 return m_hands.click(icon, 1, 2);
             },
             [&] { return waitForPopoverFrame(); },
             [&] {
                 QTest::qWait(1500);
                 return m_hands.popoverFrame() ? QString()
                                               : QStringLiteral("a double click left the popover closed");
             },
             [&] {
                 shoot(QStringLiteral("open-after-a-double-click"));
                 return m_hands.click(icon);
             },
             [&] {
                 return waitForPopoverGone();
             }})
        if (QString failed = step(); !failed.isEmpty())
            return failed;
    return {};
}

QString DesktopJourney::openMenu(QPoint icon, QList<MenuLine>& lines)
{
    // The screen is captured before the click so menuLines can tell the menu apart by what
    // changed.
    const QImage before = m_hands.screen();
    if (QString failed = m_hands.click(icon, 3); !failed.isEmpty())
        return failed;
    QTest::qWait(1500);
    // The 48×48 square around the icon is left out of the comparison so changes at the icon itself
    // do not count as part of the menu.
    lines = menuLines(before, m_hands.screen(), QRect(icon - QPoint(24, 24), QSize(48, 48)));
    if (lines.size() != 3)
        return QStringLiteral("the menu shows %1 lines of text, not 3").arg(lines.size());
    return {};
}

QString DesktopJourney::signOutAndQuitThroughTheMenu(QPoint icon)
{
    QList<MenuLine> lines;
    if (QString failed = openMenu(icon, lines); !failed.isEmpty())
        return failed;
    shoot(QStringLiteral("menu-signed-in"));
    if (!lines.at(0).enabled || !lines.at(1).enabled || !lines.at(2).enabled)
        return QStringLiteral("an item of the menu is greyed out while signed in");
    if (QString failed = m_hands.click(lines.at(1).where.center()); !failed.isEmpty())
        return failed;
    // Signing out counts as done once the sign-in button shows in the accessibility tree.
    if (QString failed = m_screen.waitFor(QStringLiteral("Sign in with Google")); !failed.isEmpty())
        return failed;
    QDeadlineTimer deadline(10'000);
    // The icon must change back to the one without the running dot within 10 s.
    while (itemProperty("IconName").toString() != QStringLiteral("com.corvanta.velmora-symbolic")) {
        if (deadline.hasExpired())
            return QStringLiteral("the icon kept its running dot after signing out");
        QTest::qWait(100);
    }
    if (!toolTipBody().isEmpty())
        return QStringLiteral("the tool-tip still says what ran: ") + toolTipBody();
    shoot(QStringLiteral("signed-out"));
    // Clicks the icon to close the popover, so the menu is then opened with no popover on the
    // screen.
    if (QString failed = m_hands.click(icon); !failed.isEmpty())
        return failed;
    if (QString failed = waitForPopoverGone(); !failed.isEmpty())
        return failed;

    if (QString failed = openMenu(icon, lines); !failed.isEmpty())
        return failed;
    shoot(QStringLiteral("menu-signed-out"));
    if (!lines.at(0).enabled || lines.at(1).enabled || !lines.at(2).enabled)
        return QStringLiteral("\"Sign out\" is not the only greyed-out item while signed out");
    return quitAt(lines.at(2).where.center());
}

QString DesktopJourney::waitForPopoverFrame()
{
    QDeadlineTimer deadline(ApplicationDriver::kStepTimeoutMs);
    while (!m_hands.popoverFrame()) {
        if (deadline.hasExpired())
            return QStringLiteral("the popover did not show on the screen");
        QTest::qWait(50);
    }
    return {};
}

QString DesktopJourney::waitForPopoverGone()
{
    QDeadlineTimer deadline(ApplicationDriver::kStepTimeoutMs);
    while (m_hands.popoverFrame()) {
        if (deadline.hasExpired())
            return QStringLiteral("the popover stayed on the screen");
        QTest::qWait(50);
    }
    return {};
}

QString DesktopJourney::staysHidden(int ms)
{
    QElapsedTimer watched;
    watched.start();
    // Any reappearance within ms milliseconds fails the step, checked every 25 ms.
    while (watched.elapsed() < ms) {
        if (m_hands.popoverFrame())
            return QStringLiteral("the popover showed again %1 ms after the click").arg(watched.elapsed());
        QTest::qWait(25);
    }
    return {};
}

void DesktopJourney::shoot(const QString& step)
{
    QDir().mkpath(m_screensFolder);
    // Saved as <folder>/<nn>-<step>.png, numbered from 01 by m_shots.
    m_hands.screen().save(QStringLiteral("%1/%2-%3.png")
                              .arg(m_screensFolder)
                              .arg(++m_shots, 2, 10, QLatin1Char('0'))
                              .arg(step));
}

QRect darkPixelsIn(const QImage& image, const QRect& region)
{
    QRect found;
    // The region is first clipped to the image, so pixels outside it are never read.
    const QRect inside = region.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                found = found.united(QRect(x, y, 1, 1));
    return found;
}

QList<MenuLine> menuLines(const QImage& before, const QImage& after, const QRect& icon)
{
    QRect menu;
    // Only the area both images share is compared. The menu is the bounding box of every changed
    // pixel outside the icon square.
    for (int y = 0; y < after.height() && y < before.height(); ++y)
        for (int x = 0; x < after.width() && x < before.width(); ++x)
            if (!icon.contains(x, y) && before.pixel(x, y) != after.pixel(x, y))
                menu = menu.united(QRect(x, y, 1, 1));
    QList<MenuLine> lines;
    std::optional<MenuLine> line;
    // The loop runs one row past the menu's bottom so a line touching the last row is still
    // closed. On that row the inner loop does not run, so text stays false.
    for (int y = menu.top(); y <= menu.bottom() + 1; ++y) {
        bool text = false;
        bool dark = false;
        // Inside the menu's frame and clear of the pointer at its edge.
        for (int x = menu.left() + 12; y <= menu.bottom() && x <= menu.right() - 12; ++x) {
            const int grey = qGray(after.pixel(x, y));
            // Any grey below 200 marks a row as text, and any grey below 96 marks the line as
            // enabled. For example, a line whose darkest pixel is 150 is text but greyed out.
            text = text || grey < 200;
            dark = dark || grey < 96;
        }
        if (text) {
            if (!line)
                line = MenuLine{QRect(menu.left(), y, menu.width(), 1), false};
            line->where.setBottom(y);
            line->enabled = line->enabled || dark;
        } else if (line) {
            // A separator is a thin rule, not a line of text.
            if (line->where.height() >= 5)
                lines.append(*line);
            line.reset();
        }
    }
    return lines;
}

QString checkPlacement(const QRect& popover, const QRect& available, const QPoint& icon, Qt::Edge edge)
{
    const auto describe = [&](const QString& what) {
        return QStringLiteral("the popover at %1,%2 %3×%4 is not %5 (free area %6,%7 %8×%9, icon at %10,%11)")
            .arg(popover.x())
            .arg(popover.y())
            .arg(popover.width())
            .arg(popover.height())
            .arg(what)
            .arg(available.x())
            .arg(available.y())
            .arg(available.width())
            .arg(available.height())
            .arg(icon.x())
            .arg(icon.y());
    };
    if (!available.contains(popover))
        return describe(QStringLiteral("inside the screen's free area"));
    // Only top, bottom and left panels are checked for being flush. Any other edge gives the
    // "against the panel" message.
    const bool againstEdge = (edge == Qt::TopEdge && popover.top() == available.top()) ||
                             (edge == Qt::BottomEdge && popover.bottom() == available.bottom()) ||
                             (edge == Qt::LeftEdge && popover.left() == available.left());
    if (!againstEdge)
        return describe(QStringLiteral("against the panel"));
    // For a left panel the icon's y must fall within the popover's height. For a top or bottom
    // panel its x must fall within the popover's width.
    const bool overIcon = edge == Qt::LeftEdge ? popover.top() <= icon.y() && icon.y() <= popover.bottom()
                                               : popover.left() <= icon.x() && icon.x() <= popover.right();
    if (!overIcon)
        return describe(QStringLiteral("next to the icon"));
    return {};
}

} // namespace velmora::testing
