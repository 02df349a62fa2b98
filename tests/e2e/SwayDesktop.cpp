/*
 * Brings up a private headless sway session and gives tests a pointer, screenshots and window
 * lookup in it. `start` writes sway's config into a scratch folder and launches it, handing its
 * runtime folder to an unprivileged user when running as root. It then polls that folder until the
 * Wayland socket, the IPC socket and the XWayland display name have all appeared. Next it connects
 * the `WaylandPointer` and starts waybar, and succeeds only once the status notifier watcher is on
 * the session bus. `screen` and `popoverFrame` need `start` to have filled in the socket and
 * display fields that `clientEnvironment` passes on.
 */
#include "SwayDesktop.h"

#include "X11Hands.h"

#include "tests/support/ProcessEnd.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::testing {

namespace {

// sway refuses to run as root: there, it runs as this unprivileged user instead.
constexpr uid_t kNobody = 65534;

// False when the file cannot be opened or a write comes up short; an existing file is truncated.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Returns empty on success, else a reason. `output` is filled before the exit status is checked,
// so a caller gets stdout even from a failed run. A run over 10 s counts as a failure.
QString run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10'000))
        return program + QStringLiteral(" did not finish");
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

// Depth-first over sway's tree, through both tiled and floating children. It returns the first
// node whose name matches exactly and is marked visible, so a hidden window with that title is
// never returned.
std::optional<QRect> visibleWindowNamed(const QJsonObject& node, const QString& name)
{
    if (node.value(QStringLiteral("name")).toString() == name &&
        node.value(QStringLiteral("visible")).toBool()) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                     rect.value(QStringLiteral("width")).toInt(),
                     rect.value(QStringLiteral("height")).toInt());
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (auto found = visibleWindowNamed(child.toObject(), name))
                return found;
    return std::nullopt;
}

} // namespace

// The bar, a client of the compositor, is stopped before the compositor itself.
SwayDesktop::~SwayDesktop()
{
    stopProcess(m_bar.get());
    stopProcess(m_sway.get());
}

// Each wait below shares one 30 s deadline, so a slow sway leaves less time for the bar.
QString SwayDesktop::start(int width, int height)
{
    m_width = width;
    m_height = height;
    if (!m_scratch.isValid())
        return QStringLiteral("no scratch folder");
    m_runtime = m_scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(m_runtime);
    // Owner-only access; as root, the owner becomes `kNobody` on the next lines, and the scratch
    // folder is opened to 0755 so that user can reach into it.
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && (::chown(m_runtime.toLocal8Bit().constData(), kNobody, kNobody) != 0 ||
                   ::chmod(m_scratch.path().toLocal8Bit().constData(), 0755) != 0))
        return QStringLiteral("could not hand the compositor's runtime folder over");

    // XWayland lets only its own user in; the test's user gets in too, and learns the display's name.
    const passwd* user = ::getpwuid(::geteuid());
    // The `exec` line runs inside the session, where `$DISPLAY` is XWayland's. It writes that name
    // to `x-display` in the runtime folder, which the wait loop below reads.
    const QString config = QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0\n"
                                          "xwayland enable\n"
                                          "default_border none\n"
                                          "exec sh -c 'xhost +si:localuser:%3 >/dev/null; echo $DISPLAY > "
                                          "$XDG_RUNTIME_DIR/x-display'\n")
                               .arg(width)
                               .arg(height)
                               .arg(QString::fromLocal8Bit(user ? user->pw_name : "root"));
    const QString configPath = m_scratch.filePath(QStringLiteral("sway.conf"));
    if (!writeFile(configPath, config.toUtf8()))
        return QStringLiteral("could not write sway's configuration");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so sway and what it starts see none of the outer session's displays, IPC socket or
    // bus.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway = std::make_unique<QProcess>();
    m_sway->setProcessEnvironment(environment);
    // Both streams go to one log: stdout truncates it and stderr appends. The failure text below
    // quotes its last 2000 bytes.
    m_sway->setStandardOutputFile(m_scratch.filePath(QStringLiteral("sway.log")));
    m_sway->setStandardErrorFile(m_scratch.filePath(QStringLiteral("sway.log")), QIODevice::Append);
    QStringList arguments{QStringLiteral("-c"), configPath};
    // As root, `setpriv` drops to `kNobody`'s user and group ids, clears supplementary groups,
    // then runs `sway` with the same `-c` arguments.
    if (asRoot) {
        arguments =
            QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                        QStringLiteral("--clear-groups"), QStringLiteral("sway")} +
            arguments;
        m_sway->start(QStringLiteral("setpriv"), arguments);
    } else {
        m_sway->start(QStringLiteral("sway"), arguments);
    }
    if (!m_sway->waitForStarted())
        return QStringLiteral("sway did not start (is it installed?)");

    QDeadlineTimer deadline(30'000);
    // Loops until all three names are known. It gives up early if sway exits, rather than waiting
    // out the deadline.
    while (m_waylandSocket.isEmpty() || m_swaySocket.isEmpty() || m_xDisplay.isEmpty()) {
        if (deadline.hasExpired() || m_sway->state() == QProcess::NotRunning) {
            QFile log(m_scratch.filePath(QStringLiteral("sway.log")));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("sway did not come up: ") +
                   QString::fromLocal8Bit(log.readAll().right(2000));
        }
        QTest::qWait(100);
        const QDir runtime(m_runtime);
        // `QDir::System` is what lists sockets. `wayland-N` is taken but not its `.lock` file; a
        // later match overwrites an earlier one.
        for (const QString& entry : runtime.entryList(QDir::System)) {
            if (entry.startsWith(QStringLiteral("wayland-")) && !entry.endsWith(QStringLiteral(".lock")))
                m_waylandSocket = runtime.filePath(entry);
            if (entry.startsWith(QStringLiteral("sway-ipc.")))
                m_swaySocket = runtime.filePath(entry);
        }
        QFile display(runtime.filePath(QStringLiteral("x-display")));
        if (display.open(QIODevice::ReadOnly))
            m_xDisplay = QString::fromUtf8(display.readAll()).trimmed();
    }
    // The pointer's absolute motion uses the same width and height as the headless output in the
    // config.
    if (QString failed = m_pointer.connect(m_waylandSocket, width, height); !failed.isEmpty())
        return failed;

    const QString barConfig = m_scratch.filePath(QStringLiteral("waybar.json"));
    const QString barStyle = m_scratch.filePath(QStringLiteral("waybar.css"));
    // A bar of `kBarHeight` at the top with only the tray module, which is what `bar()` describes.
    if (!writeFile(barConfig, QStringLiteral("{\"layer\": \"top\", \"position\": \"top\", \"height\": %1, "
                                             "\"modules-right\": [\"tray\"], \"tray\": {\"icon-size\": 20}}")
                                  .arg(kBarHeight)
                                  .toUtf8()) ||
        !writeFile(barStyle, "* { font-family: sans-serif; font-size: 13px; }\n"
                             "window#waybar { background: #f4f4f2; color: #202020; }\n"))
        return QStringLiteral("could not write waybar's configuration");
    m_bar = std::make_unique<QProcess>();
    // The bar gets the client environment, so it draws on this session and its tray uses the
    // inherited session bus, which is the bus checked below.
    m_bar->setProcessEnvironment(clientEnvironment());
    m_bar->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bar->setStandardOutputFile(QProcess::nullDevice());
    m_bar->start(QStringLiteral("waybar"), {QStringLiteral("-c"), barConfig, QStringLiteral("-s"), barStyle});
    if (!m_bar->waitForStarted())
        return QStringLiteral("waybar did not start (is it installed?)");
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // Polls the test's own session bus, where waybar's tray registers the watcher name.
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(watcher)) {
        if (deadline.hasExpired() || m_bar->state() == QProcess::NotRunning)
            return QStringLiteral("waybar's tray did not take the status notifier items");
        QTest::qWait(100);
    }
    return {};
}

// Built from the system environment, so the session bus address is kept. `QT_QPA_PLATFORM` is
// removed so a Qt client is not forced onto this process's platform plugin.
QProcessEnvironment SwayDesktop::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    environment.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    environment.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    return environment;
}

// grim writes a PNG to stdout with `-`; a failed or timed-out capture yields a null image.
QImage SwayDesktop::screen()
{
    QProcess grim;
    grim.setProcessEnvironment(clientEnvironment());
    grim.start(QStringLiteral("grim"), {QStringLiteral("-")});
    grim.waitForFinished(10'000);
    return QImage::fromData(grim.readAllStandardOutput(), "PNG");
}

// No frame when swaymsg fails. Otherwise it looks for a visible node titled exactly "Velmora Time
// Tracker".
std::optional<QRect> SwayDesktop::popoverFrame()
{
    QByteArray tree;
    if (!run(QStringLiteral("swaymsg"),
             {QStringLiteral("-s"), m_swaySocket, QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree)
             .isEmpty())
        return std::nullopt;
    if (auto managed = visibleWindowNamed(QJsonDocument::fromJson(tree).object(),
                                          QStringLiteral("Velmora Time Tracker")))
        return managed;
    // Windows the compositor does not manage are not in its tree; XWayland knows them.
    return x11PopoverFrame(m_xDisplay);
}

} // namespace velmora::testing
