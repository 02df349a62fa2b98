#pragma once

#include "AuthStandIn.h"
#include "tests/style/QuickScene.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/views/ViewLayer.h"

#include <QAbstractItemModelTester>

namespace velmora::testing {

// The popover's views over the real stores, wired as the program wires them, with an in-memory backend, an
// auth state the test sets and a manual clock. The clock starts on Wednesday 7 January 2026, 10:00 in Berlin.
struct PopoverFixture {
    PopoverFixture();

    // Creates AppRoot with everything it needs; the user is signed in unless told otherwise.
    bool mountRoot(bool signedIn = true);
    QVariantMap rootProperties();
    // Switches between the light and the dark look, as the desktop's colour scheme would.
    void setDark(bool dark);
    // Rows "light" and "dark" of a bool column "dark", for a test drawn in both looks.
    static void addLooks();

    // Project "Website" (client Acme, tasks Design and Build), "Internal" (needs a note, task Admin),
    // "Support" (client Beta, task Calls).
    void seedProjects();

    static qint64 startMs();

    ManualClock clock{startMs()};
    MemoryDataAccess queries{clock};
    AuthStandIn auth;
    ViewLayer view{queries, [this] { return signedInUserId(); }, clock};
    TimeEntriesStore& entriesStore = view.entriesStore;
    ProjectsStore& projectsStore = view.projectsStore;
    SettingsStore& settingsStore = view.settingsStore;
    TimeEntriesFacade& entries = view.entries;
    ProjectsFacade& projects = view.projects;
    SettingsFacade& settings = view.settings;
    DayViewModel& day = view.day;
    DesktopPreferences& preferences = view.preferences;
    PollController& poll = view.poll;
    // Every change of the day's rows must keep the rules of item models; a break fails the running test.
    QAbstractItemModelTester rowsTester{day.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QuickScene scene;

private:
    std::optional<QString> signedInUserId() const;
};

} // namespace velmora::testing
