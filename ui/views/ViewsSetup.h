#pragma once

class QQmlEngine;

namespace velmora {

// Makes the Velmora.Views and Velmora.Style modules available to an engine. The root view is then
// created from qrc:/qt/qml/Velmora/Views/AppRoot.qml.
void installViews(QQmlEngine& engine);

} // namespace velmora
