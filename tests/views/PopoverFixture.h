#pragma once

#include "AuthStandIn.h"
#include "MemoryQueries.h"
#include "tests/style/QuickScene.h"
#include "tests/support/ManualClock.h"
#include "ui/core/MidnightWatch.h"
#include "ui/core/ProjectsFacade.h"
#include "ui/core/ProjectsStore.h"
#include "ui/core/SettingsFacade.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/TimeEntriesFacade.h"
#include "ui/core/TimeEntriesStore.h"
#include "ui/style/DesktopPreferences.h"
#include "ui/views/DayViewModel.h"
#include "ui/views/PollController.h"

#include <QAbstractItemModelTester>

namespace velmora::testing {

// The popover's views over the real stores, an in-memory backend and a manual clock. The clock starts on
// Wednesday 7 January 2026, 10:00 in Berlin.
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
    MemoryQueries queries{clock};
    AuthStandIn auth;
    TimeEntriesStore entriesStore{queries, [this] { return signedInUserId(); }, clock};
    MidnightWatch midnight{clock, [this] {
                               entriesStore.followToday();
                           }};
    ProjectsStore projectsStore{queries};
    SettingsStore settingsStore{queries};
    TimeEntriesFacade entries{entriesStore};
    ProjectsFacade projects{projectsStore};
    SettingsFacade settings{settingsStore};
    DayViewModel day{entriesStore, projectsStore, settingsStore, clock};
    // Every change of the day's rows must keep the rules of item models; a break fails the running test.
    QAbstractItemModelTester rowsTester{day.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    DesktopPreferences preferences;
    PollController poll{clock, [this] { entries.fetchEntries(); },
                        [this] {
                            return entriesStore.getRunningEntry().has_value();
                        }};
    QuickScene scene;

private:
    std::optional<QString> signedInUserId() const;
};

} // namespace velmora::testing
