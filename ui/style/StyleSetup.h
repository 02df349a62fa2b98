#pragma once

class QQmlEngine;

namespace velmora {

// Makes the Velmora.Style module and its shadow images available to an engine.
void installStyle(QQmlEngine& engine);

} // namespace velmora
