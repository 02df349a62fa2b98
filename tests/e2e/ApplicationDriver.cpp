/*
 * Drives the running application the way a person would. attach polls the accessibility client
 * until the process's accessibility root appears, and every search runs under that root, so
 * nothing is found before a successful attach. find, waitFor, waitGone and click repeat their
 * search every 100 ms until a deadline, while QTest::qWait keeps the event loop running. clickOn
 * and hover read an object's extents on the screen and send the pointer to its centre. Each step
 * returns an empty string on success, or otherwise a message meant for the test failure.
 */
#include "ApplicationDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace velmora::testing {

QString ApplicationDriver::attach(qint64 pid, int timeoutMs)
{
    // Clears the previous root first, so a failed attach leaves nothing from an earlier
    // application to search.
    m_application.reset();
    QDeadlineTimer deadline(timeoutMs);
    for (m_application = m_atSpi.applicationOf(pid); !m_application && !deadline.hasExpired();
         m_application = m_atSpi.applicationOf(pid))
        QTest::qWait(100);
    return m_application ? QString() : QStringLiteral("the program did not appear on the accessibility bus");
}

std::optional<AccessibleInfo>
ApplicationDriver::findWhere(const std::function<bool(const AccessibleInfo&)>& matches)
{
    if (!m_application)
        return std::nullopt;
    return m_atSpi.find(*m_application, matches);
}

std::optional<AccessibleInfo> ApplicationDriver::find(const QString& name, const QString& role)
{
    return findWhere([&](const AccessibleInfo& object) {
        // An empty role matches any role name.
        return object.name == name && (role.isEmpty() || object.roleName == role);
    });
}

QString ApplicationDriver::waitForWhere(const std::function<bool(const AccessibleInfo&)>& matches,
                                        const QString& what, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        // The search runs at least once, even when timeoutMs is zero or already spent.
        if (findWhere(matches))
            return {};
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return QStringLiteral("waited in vain for ") + what;
}

QString ApplicationDriver::waitFor(const QString& name, int timeoutMs)
{
    return waitForWhere([&name](const AccessibleInfo& object) { return object.name == name; },
                        QLatin1Char('"') + name + QLatin1Char('"'), timeoutMs);
}

QString ApplicationDriver::waitGone(const QString& name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        if (!find(name))
            return {};
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return QLatin1Char('"') + name + QStringLiteral("\" did not go away");
}

QString ApplicationDriver::clickOn(const AccessibleInfo& object)
{
    const QRect area = m_atSpi.extents(object.ref);
    // An empty rectangle means the object has no usable extents, so there is nowhere to click.
    if (area.isEmpty())
        return QStringLiteral("\"%1\" has no place on the screen").arg(object.name);
    return m_input.click(area.center());
}

QString ApplicationDriver::hover(const AccessibleInfo& object)
{
    const QRect area = m_atSpi.extents(object.ref);
    if (area.isEmpty())
        return QStringLiteral("\"%1\" has no place on the screen").arg(object.name);
    return m_input.moveTo(area.center());
}

QString ApplicationDriver::click(const QString& name, const QString& role)
{
    QDeadlineTimer deadline(kStepTimeoutMs);
    do {
        // An object that is found but not yet Enabled is polled again rather than clicked.
        if (const auto object = find(name, role); object && has(object->states, AccessibleState::Enabled))
            return clickOn(*object);
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return QStringLiteral("nothing enabled to click named \"%1\"").arg(name);
}

QString ApplicationDriver::describe()
{
    return m_application ? m_atSpi.dump(*m_application) : QStringLiteral("(no application)");
}

void saveScreenshot(const QString& folder, int& shots, const QString& step)
{
    QDir().mkpath(folder);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    // The pre-increment numbers files from 01, padded to two digits, so the files sort in the
    // order they were taken.
    screen.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(++shots, 2, 10, QLatin1Char('0')).arg(step));
}

} // namespace velmora::testing
