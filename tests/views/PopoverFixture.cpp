/*
 * Sets up the shared popover test environment. The constructor registers the views with the
 * scene's engine. seedProjects fills the in-memory backend's project list. mountRoot optionally
 * signs in the backend's user, then loads AppRoot with the properties the day view supplies.
 * setDark and addLooks let a test run once per colour scheme, and signedInUserId gives the entries
 * store the current user, or none when signed out.
 */
#include "PopoverFixture.h"

#include "ui/views/ViewsSetup.h"

#include <QTest>
#include <QTimeZone>

namespace velmora::testing {

qint64 PopoverFixture::startMs()
{
    // A fixed instant in UTC, so every clock-driven test starts at the same moment on any machine;
    // the midnight test adds its offset to this value.
    return QDateTime(QDate(2026, 1, 7), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

PopoverFixture::PopoverFixture()
{
    // Runs once per fixture, on the same engine that mountRoot later loads AppRoot through.
    installViews(scene.engine());
}

std::optional<QString> PopoverFixture::signedInUserId() const
{
    const QString id = auth.user().id();
    // An empty id counts as signed out, so the store gets no user instead of an empty string.
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

void PopoverFixture::seedProjects()
{
    const Client acme{QStringLiteral("client-1"), QStringLiteral("Acme"), QStringLiteral("#3b82f6")};
    const Client beta{QStringLiteral("client-2"), QStringLiteral("Beta"), QStringLiteral("#10b981")};
    // Internal is the only project with the flag set and needs a note. Support has no colour of
    // its own. Website's two tasks make the picker show a task step.
    queries.projectList = {
        Project{QStringLiteral("p-internal"),
                QStringLiteral("Internal"),
                QStringLiteral("#8b5cf6"),
                QStringLiteral("active"),
                true,
                acme,
                {Task{QStringLiteral("t-admin"), QStringLiteral("Admin")}}},
        Project{QStringLiteral("p-support"),
                QStringLiteral("Support"),
                std::nullopt,
                QStringLiteral("active"),
                false,
                beta,
                {Task{QStringLiteral("t-calls"), QStringLiteral("Calls")}}},
        Project{QStringLiteral("p-website"),
                QStringLiteral("Website"),
                QStringLiteral("#f97316"),
                QStringLiteral("active"),
                false,
                acme,
                {Task{QStringLiteral("t-design"), QStringLiteral("Design")},
                 Task{QStringLiteral("t-build"), QStringLiteral("Build")}}},
    };
}

QVariantMap PopoverFixture::rootProperties()
{
    return view.rootProperties(auth);
}

void PopoverFixture::addLooks()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void PopoverFixture::setDark(bool dark)
{
    // Sends the value a desktop colour-scheme change would carry, 1 for dark and 0 otherwise, then
    // settles the scene so the new look is drawn before any pixel is sampled.
    preferences.applySetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                             dark ? 1u : 0u);
    scene.settle();
}

bool PopoverFixture::mountRoot(bool signedIn)
{
    // Signs in with the backend's own user id, so the store's requests name the user the in-memory
    // backend holds.
    if (signedIn)
        auth.set(true,
                 User{queries.userId, QStringLiteral("Ada Lovelace"), QStringLiteral("ada@corvanta.com")},
                 false, {});
    return scene.load("import Velmora.Views\nAppRoot {}", rootProperties());
}

} // namespace velmora::testing
