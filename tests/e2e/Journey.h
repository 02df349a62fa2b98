#pragma once

#include "ApplicationDriver.h"
#include "ProgramRig.h"
#include "ScriptedBrowser.h"

#include <QProcess>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::testing {

// What every journey shares: the stand-in, the accessibility bus and the display's pointer and keyboard.
struct JourneyWorld {
    StandinEnvironment environment;
    AtSpiClient& atSpi;
    const PersonInput& input;
    QString executable;
    QString screensFolder;
};

// One person's journey with the real program: its fixture user, keychain, panel, browser and program, and
// the steps a person takes, each found by its accessible name and done with the pointer or the keyboard.
// Steps return empty when done, else what went wrong.
class Journey {
public:
    Journey(QString name, JourneyWorld& world);
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    Fixture& fixture() { return m_fixture; }
    StandinHttp& http() { return m_http; }
    KeychainCommands& keychain() { return m_keychain; }
    TestPanel& panel() { return m_panel; }
    ScriptedBrowser& browser() { return m_browser; }
    QProcess& program() { return m_program; }

    // Starts the program as its user would, and waits for its tray item and its accessibility tree.
    QString start();
    // Starts the program on a desktop without any tray (no watcher, no system tray on this display) and
    // waits for its accessibility tree.
    QString startWithoutTray();
    // Starts the program once more, as a person does from the launcher or a shortcut, and waits until that
    // start ends; it must end with status 0.
    QString startAgain(const QStringList& arguments = {});
    // Quits through the tray menu; checks the exit status and that no token of the session reached the
    // program's output.
    QString quit();

    // A left click on the tray icon; waits until the popover shows.
    QString openPopover();

    // Steps in the popover: its objects found by accessible name, used with the pointer.
    std::optional<AccessibleInfo> find(const QString& name, const QString& role = {})
    {
        return m_screen.find(name, role);
    }
    std::optional<AccessibleInfo> findWhere(const std::function<bool(const AccessibleInfo&)>& matches)
    {
        return m_screen.findWhere(matches);
    }
    QString waitFor(const QString& name, int timeoutMs = kStepTimeoutMs)
    {
        return m_screen.waitFor(name, timeoutMs);
    }
    QString waitForWhere(const std::function<bool(const AccessibleInfo&)>& matches, const QString& what,
                         int timeoutMs = kStepTimeoutMs)
    {
        return m_screen.waitForWhere(matches, what, timeoutMs);
    }
    QString waitGone(const QString& name, int timeoutMs = kStepTimeoutMs)
    {
        return m_screen.waitGone(name, timeoutMs);
    }
    QString click(const QString& name, const QString& role = {}) { return m_screen.click(name, role); }
    QString clickOn(const AccessibleInfo& object) { return m_screen.clickOn(object); }
    QString hover(const AccessibleInfo& object) { return m_screen.hover(object); }
    QString type(const QString& text) { return m_world.input.type(text); }
    QString key(const QString& keys) { return m_world.input.key(keys); }

    // Saves the screen as <screens>/<journey>/<nn>-<step>.png.
    void shoot(const QString& step);
    // The showing accessibility tree, for failure messages.
    QString describeScreen() { return m_screen.describe(); }

    static constexpr int kStepTimeoutMs = ApplicationDriver::kStepTimeoutMs;

private:
    void keepSessionSecrets();
    QProcessEnvironment programEnvironment() const;

    QString m_name;
    JourneyWorld& m_world;
    Fixture m_fixture;
    StandinHttp m_http;
    KeychainCommands m_keychain{kProgramService};
    TestPanel m_panel;
    ScriptedBrowser m_browser;
    QProcess m_program;
    ApplicationDriver m_screen;
    QStringList m_secrets;
    int m_shots = 0;
};

// Fails the test with the step's reason, a screenshot and what was on the screen.
#define JOURNEY_STEP(journey, step)                                                                          \
    do {                                                                                                     \
        const QString failure_ = (step);                                                                     \
        if (!failure_.isEmpty()) {                                                                           \
            (journey).shoot(QStringLiteral("failed"));                                                       \
            QFAIL(qPrintable(failure_ + QStringLiteral("\nOn the screen:\n") + (journey).describeScreen())); \
        }                                                                                                    \
    } while (false)

} // namespace velmora::testing
