#pragma once

#include "DayViewModel.h"
#include "PollController.h"
#include "ui/core/MidnightWatch.h"
#include "ui/core/ProjectsFacade.h"
#include "ui/core/ProjectsStore.h"
#include "ui/core/Queries.h"
#include "ui/core/SettingsFacade.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/TimeEntriesFacade.h"
#include "ui/core/TimeEntriesStore.h"
#include "ui/foundation/Clock.h"
#include "ui/style/DesktopPreferences.h"

#include <QVariantMap>

namespace velmora {

// The stores the popover's views read over one data-access port, and the facades and view models the views
// bind to, wired together. The program's UI layer builds its views on this, and the view tests build theirs
// the same way, so that they exercise the program's wiring.
struct ViewLayer {
    // userId: the signed-in user's id, none when signed out.
    ViewLayer(Queries& queries, TimeEntriesStore::GetUserId userId, Clock& clock);
    ViewLayer(const ViewLayer&) = delete;
    ViewLayer& operator=(const ViewLayer&) = delete;

    // The root view's initial properties, with the auth state object the views read.
    QVariantMap rootProperties(QObject& auth);

    TimeEntriesStore entriesStore;
    // The selection follows the date when it changes while the program runs.
    MidnightWatch midnight;
    ProjectsStore projectsStore;
    SettingsStore settingsStore;
    TimeEntriesFacade entries;
    ProjectsFacade projects;
    SettingsFacade settings;
    DayViewModel day;
    // Reloads the week only while someone is signed in.
    PollController poll;
    DesktopPreferences preferences;
};

} // namespace velmora
