/*
 * Runs a real xfce4-panel for end-to-end tests and finds its tray on screen. `start` writes the
 * panel's settings into the configuration folder, then launches the settings daemon, optionally
 * xfwm4, and the panel, each with that folder as its configuration home, and waits on the session
 * bus for the settings service and the status notifier watcher. The tray's plugin runs as a child
 * process of the panel, so it is found through /proc. Its window is found through xdotool and
 * filtered by the panel's edge and thickness. The destructor stops the processes in the reverse
 * order and ends the plugins separately.
 */
#include "DesktopPanel.h"

#include "tests/support/ProcessEnd.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace velmora::testing {
namespace {

// One panel along an edge, full length: an expanding space, then the notification area. %1 is the panel's
// place, %2 its mode (0 horizontal, 1 vertical).
const char* const kPanelSettings = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="%1"/>
      <property name="mode" type="uint" value="%2"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
)xml";

// The height the settings above give the panel.
constexpr int kPanelSize = 32;
// The panel's settings service; `start` refuses to run while another process owns this name.
const QString kSettingsService = QStringLiteral("org.xfce.Xfconf");
// The name the panel's tray takes to serve status notifier items; its registration is what `start`
// waits for.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The settings daemon as the session bus would start it.
QString settingsDaemon()
{
    // The Exec line of the session bus's service file names the daemon's binary; a missing file
    // gives an empty name.
    QFile service(QStringLiteral("/usr/share/dbus-1/services/%1.service").arg(kSettingsService));
    if (!service.open(QIODevice::ReadOnly))
        return {};
    // Only the first word after "Exec=" is taken, so any arguments on that line are dropped.
    return QRegularExpression(QStringLiteral("^Exec=(\\S+)"), QRegularExpression::MultilineOption)
        .match(QString::fromUtf8(service.readAll()))
        .captured(1);
}

// Polls every 100 ms; gives up early once `owner` has exited, since a dead process will never
// register the name.
bool waitForService(const QString& name, const QProcess& owner, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(name)) {
        if (deadline.hasExpired() || owner.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Used to let a previous tray release the watcher name before a new panel starts.
bool waitForServiceGone(const QString& name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (QDBusConnection::sessionBus().interface()->isServiceRegistered(name)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

// A process that has ended but not been reaped yet counts as gone.
bool processGone(qint64 pid)
{
    // A process that is gone entirely has no stat file, which counts as gone too.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows ") ", after the name, which may hold spaces or parentheses; "Z" is
    // a zombie.
    return line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// Plugins are the panel's children, reparented once it ends, so they are waited for through /proc.
void endPlugins(const QList<qint64>& plugins)
{
    // Asks each plugin to end first, then waits up to 5 s, polling every 50 ms, before killing any
    // that remain.
    for (const qint64 plugin : plugins)
        ::kill(static_cast<pid_t>(plugin), SIGTERM);
    QDeadlineTimer deadline(5'000);
    const auto allGone = [&plugins] {
        return std::all_of(plugins.begin(), plugins.end(), processGone);
    };
    while (!allGone() && !deadline.hasExpired())
        QTest::qWait(50);
    for (const qint64 plugin : plugins) {
        if (!processGone(plugin))
            ::kill(static_cast<pid_t>(plugin), SIGKILL);
    }
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    // Scans every numeric directory in /proc; entries that vanish before being read are skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(candidate));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, so read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        // After the name the fields are state then parent pid, so index 1 is the parent; e.g. "S
        // 4021 ..." makes this a child of 4021.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children << candidate;
    }
    return children;
}

} // namespace

DesktopPanel::~DesktopPanel()
{
    // The plugins must be listed before the panel is stopped: once it ends they are reparented and
    // no longer show up as its children.
    const QList<qint64> plugins = m_panel ? childrenOf(m_panel->processId()) : QList<qint64>();
    stopProcess(m_panel.get());
    // So that the next panel starts alone.
    endPlugins(plugins);
    // The window manager and settings daemon go last, after everything that may still talk to
    // them.
    stopProcess(m_windowManager.get());
    stopProcess(m_settings.get());
}

QProcessEnvironment DesktopPanel::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the panel and its helpers at this test's configuration folder instead of the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configFolder);
    return environment;
}

QString DesktopPanel::start()
{
    // Xfconf reads per-channel XML from this folder under the configuration home; the panel's
    // channel file is written here before the daemon starts, so the daemon reads it from the
    // start.
    const QString settingsFolder = m_configFolder + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
    QFile settings(settingsFolder + QStringLiteral("/xfce4-panel.xml"));
    // The panel's own snap places: 6 the top left, 8 the bottom left, 5 the left edge.
    const QString place = m_edge == Qt::BottomEdge ? QStringLiteral("p=8;x=0;y=0")
                          : m_edge == Qt::LeftEdge ? QStringLiteral("p=5;x=0;y=0")
                                                   : QStringLiteral("p=6;x=0;y=0");
    // %1 gets the snap place and %2 the mode: "1" (vertical) only for the left edge, "0"
    // otherwise.
    const QByteArray panelSettings =
        QString::fromLatin1(kPanelSettings)
            .arg(place, m_edge == Qt::LeftEdge ? QStringLiteral("1") : QStringLiteral("0"))
            .toUtf8();
    if (!QDir().mkpath(settingsFolder) || !settings.open(QIODevice::WriteOnly) ||
        settings.write(panelSettings) < 0)
        return QStringLiteral("could not write the panel's settings");
    settings.close();

    const QString daemon = settingsDaemon();
    if (daemon.isEmpty())
        return QStringLiteral("no settings service of the panel (is xfconf installed?)");
    // A settings service already on the bus would serve other settings than the ones just written.
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kSettingsService))
        return QStringLiteral("another settings service of the panel already runs on this session bus");
    // Waits up to 10 s rather than failing at once, so that a panel still ending from an earlier
    // test can release the watcher.
    if (!waitForServiceGone(kWatcherService, 10'000))
        return QStringLiteral("another tray already serves status notifier items on this session bus");
    m_settings = std::make_unique<QProcess>();
    m_settings->setProcessEnvironment(environment());
    m_settings->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_settings->start(daemon, {});
    // The daemon has to own its bus name before the panel starts, or the panel could miss the
    // settings written above.
    if (!waitForService(kSettingsService, *m_settings, 10'000))
        return QStringLiteral("the panel's settings service did not start");

    if (m_withWindowManager) {
        m_windowManager = std::make_unique<QProcess>();
        m_windowManager->setProcessEnvironment(environment());
        m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No compositing: nothing on a virtual display needs it, and it costs the machine.
        m_windowManager->start(QStringLiteral("xfwm4"),
                               {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")});
        // Only checks that xfwm4 launched, not that it manages windows yet.
        if (!m_windowManager->waitForStarted())
            return QStringLiteral("xfwm4 did not start (is it installed?)");
    }

    m_panel = std::make_unique<QProcess>();
    m_panel->setProcessEnvironment(environment());
    m_panel->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without a window manager on the test's display the panel would wait for one first.
    m_panel->start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
    if (!m_panel->waitForStarted())
        return QStringLiteral("xfce4-panel did not start (is it installed?)");
    // Up to 20 s: the watcher appears only once the panel has loaded its tray plugin.
    if (!waitForService(kWatcherService, *m_panel, 20'000))
        return QStringLiteral("the panel's tray did not take the status notifier items");
    return {};
}

QList<qint64> DesktopPanel::pluginProcesses() const
{
    return m_panel ? childrenOf(m_panel->processId()) : QList<qint64>();
}

QList<QRect> DesktopPanel::pluginWindows() const
{
    // Runs xdotool synchronously for up to 10 s and gives its standard output; a failed or missing
    // xdotool gives an empty string.
    const auto xdotool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(10'000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // One window id per line; no output gives an empty list.
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--class"), QStringLiteral("wrapper-2.0")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<QRect> areas;
    for (const QString& window : windows) {
        QMap<QString, int> geometry;
        // The --shell output is lines like "X=0", "Y=0", "WIDTH=24", "HEIGHT=24"; a key that is
        // absent reads as 0.
        for (const QString& line :
             xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            geometry.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        areas << QRect(geometry.value(QStringLiteral("X")), geometry.value(QStringLiteral("Y")),
                       geometry.value(QStringLiteral("WIDTH")), geometry.value(QStringLiteral("HEIGHT")));
    }
    return areas;
}

QRect DesktopPanel::notificationArea() const
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QRect& area : pluginWindows()) {
        // The plugin's window inside the panel along its edge, not its helper windows elsewhere.
        const bool alongEdge = m_edge == Qt::TopEdge    ? area.top() == 0
                               : m_edge == Qt::LeftEdge ? area.left() == 0
                                                        : area.top() > 0;
        const int across = m_edge == Qt::LeftEdge ? area.width() : area.height();
        // The thickness across the panel must be 16 to 32 pixels (the panel's size); windows of 1
        // pixel or lying partly off the primary screen are rejected.
        if (alongEdge && across >= 16 && across <= kPanelSize && area.width() > 1 && area.height() > 1 &&
            screen.contains(area))
            return area;
    }
    return {};
}

QString DesktopPanel::waitForNotificationArea(QRect& area, int timeoutMs) const
{
    // On the wall clock: each look starts helper processes, slow on a loaded machine.
    // While the panel lays itself out the plugin's window shows for a moment where it does not stay: the
    // area is where two looks in a row find it.
    QDeadlineTimer deadline(timeoutMs);
    // `previous` starts empty, so at least two looks are needed; e.g. a look at 0,0 24×24 then
    // again at 0,0 24×24 returns, but 0,0 then 900,0 keeps waiting.
    for (QRect previous;; QTest::qWait(200)) {
        area = notificationArea();
        if (!area.isEmpty() && area == previous)
            return {};
        previous = area;
        if (deadline.hasExpired()) {
            // On timeout the message lists every plugin window seen, in every place, to show what
            // the filter above rejected.
            QStringList seen;
            for (const QRect& window : pluginWindows())
                seen << QStringLiteral("%1,%2 %3×%4")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height());
            return QStringLiteral(
                       "the panel showed no notification area along its edge in %1 s; its plugins' "
                       "windows: %2")
                .arg(timeoutMs / 1000)
                .arg(seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral("; ")));
        }
    }
}

} // namespace velmora::testing
