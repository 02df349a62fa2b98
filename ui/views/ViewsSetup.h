#pragma once

class QQmlEngine;

namespace velmora {

// Makes the Velmora.Views and Velmora.Style modules (and the shadow images) available to an engine.
// The root view is then created from qrc:/qt/qml/Velmora/Views/AppRoot.qml with these initial
// properties: auth (the auth state facade), entries (TimeEntriesFacade), projects (ProjectsFacade),
// settings (SettingsFacade), day (DayViewModel), poll (PollController) and, optionally, preferences
// (DesktopPreferences). The root fills its parent item; the popover window's focus drives the poll.
void installViews(QQmlEngine& engine);

} // namespace velmora
