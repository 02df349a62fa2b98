/*
 * Runs one journey against the real program. Each start first builds the program's environment:
 * the scripted browser's folder goes first on PATH and Qt is set to the X11 platform. The program
 * then starts, either with the test panel playing the tray or without any watcher, and the
 * accessibility driver attaches to the new process id. A restart keeps the panel and waits for a
 * fresh registration. A second start runs as its own process and must exit with status 0. Quitting
 * clicks the tray menu's quit item and then searches the program's output for the session tokens
 * gathered from the keychain.
 */
#include "Journey.h"

#include "tests/support/ProcessEnd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace velmora::testing {

Journey::Journey(QString name, JourneyWorld& world)
    : m_name(std::move(name)), m_world(world), m_fixture(world.environment.pgConninfo),
      m_http(world.environment), m_screen(world.atSpi, world.input)
{
    // Standard error stays apart from standard output, so the failure messages of start can quote
    // standard error alone.
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    // Only this run's screenshots: a failure shot from an earlier run would mislead.
    QDir(m_world.screensFolder + QLatin1Char('/') + m_name).removeRecursively();
}

Journey::~Journey()
{
    // A program still running when the journey ends gets a terminate first, and a kill only after
    // 10 seconds without an end.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(10'000))
            m_program.kill();
    }
}

QProcessEnvironment Journey::programEnvironment() const
{
    // environmentFor puts the scripted browser's folder ahead of PATH, so every xdg-open the
    // program runs lands in that browser's log.
    auto environment = m_browser.environmentFor(QProcessEnvironment::systemEnvironment());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QString Journey::start()
{
    m_program.setProcessEnvironment(programEnvironment());
    // Detaching first means the attach below binds to the new process id only.
    m_screen.detach();
    // The registration count tells a first start (zero, which also starts the watcher) from a
    // restart. For example, with 1 registration the restart waits until there are 2.
    const qsizetype registered = m_panel.registrations().size();
    if (registered == 0) {
        if (const QByteArray notStarted = startProgram(m_panel, m_program, m_world.executable);
            !notStarted.isEmpty())
            return QString::fromUtf8(notStarted);
    } else {
        // A restart keeps the panel: the item registers with it again.
        m_program.start(m_world.executable, {});
        QDeadlineTimer deadline(20'000);
        while (m_panel.registrations().size() == registered && !deadline.hasExpired())
            QTest::qWait(50);
        if (m_panel.registrations().size() == registered)
            return QStringLiteral("the restarted program did not register its tray item");
    }
    return m_screen.attach(m_program.processId(), 20'000);
}

QString Journey::startWithoutTray()
{
    // The watcher stops before the program starts, so no StatusNotifierWatcher is on the bus when
    // the program looks for one.
    m_panel.stopWatcher();
    m_program.setProcessEnvironment(programEnvironment());
    m_screen.detach();
    m_program.start(m_world.executable, {});
    if (!m_program.waitForStarted())
        return QStringLiteral("the program did not start");
    return m_screen.attach(m_program.processId(), 20'000);
}

QString Journey::startAgain(const QStringList& arguments)
{
    QProcess again;
    again.setProcessEnvironment(programEnvironment());
    again.start(m_world.executable, arguments);
    // On a timeout the process is killed and reaped before the failure is reported.
    if (!waitForEnd(again, 20'000)) {
        again.kill();
        again.waitForFinished();
        return QStringLiteral("a second start (%1) did not end").arg(arguments.join(QLatin1Char(' ')));
    }
    if (again.exitStatus() != QProcess::NormalExit || again.exitCode() != 0)
        return QStringLiteral("a second start (%1) ended with status %2: %3")
            .arg(arguments.join(QLatin1Char(' ')))
            .arg(again.exitCode())
            .arg(QString::fromUtf8(again.readAllStandardError()));
    return {};
}

void Journey::keepSessionSecrets()
{
    // No stored session means there are no tokens to collect.
    const auto stored = await(m_keychain.get(kProgramSessionKey));
    if (!stored)
        return;
    const QJsonObject session = QJsonDocument::fromJson(stored->toUtf8()).object();
    // Tokens gathered across restarts accumulate, with duplicates skipped, so the output check
    // covers every session this journey has seen.
    for (const char* field : {"access_token", "refresh_token"}) {
        const QString secret = session.value(QLatin1String(field)).toString();
        if (!secret.isEmpty() && !m_secrets.contains(secret))
            m_secrets.append(secret);
    }
}

QString Journey::quit()
{
    // The tokens are read before the quit click, from the keychain as it stands while the program
    // still runs.
    keepSessionSecrets();
    clickMenuItem(m_panel, kQuitItem);
    QDeadlineTimer deadline(20'000);
    while (m_program.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(50);
    if (m_program.state() != QProcess::NotRunning)
        return QStringLiteral("the program did not quit from the tray menu");
    // Both streams are joined, so the token check below covers standard error and standard output.
    const QByteArray output = m_program.readAllStandardError() + m_program.readAllStandardOutput();
    if (m_program.exitStatus() != QProcess::NormalExit || m_program.exitCode() != 0)
        return QStringLiteral("the program ended with status %1: %2")
            .arg(m_program.exitCode())
            .arg(QString::fromUtf8(output));
    for (const QString& secret : std::as_const(m_secrets))
        if (output.contains(secret.toUtf8()))
            return QStringLiteral("a token of the session reached the program's output");
    return {};
}

QString Journey::openPopover()
{
    // As a click on an icon in a panel along the top right of the screen.
    activateItem(m_panel, 1240, 12);
    // The predicate accepts any object, so the first accessible object the driver finds counts as
    // the popover showing.
    return waitForWhere([](const AccessibleInfo&) { return true; }, QStringLiteral("the popover to show"));
}

void Journey::shoot(const QString& step)
{
    saveScreenshot(m_world.screensFolder + QLatin1Char('/') + m_name, m_shots, step);
}

} // namespace velmora::testing
