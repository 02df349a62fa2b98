#pragma once

class QJSEngine;
class QQuickWindow;

namespace velmora {

// Gives back what a hidden popover holds but does not need until it opens again: the scene's caches, the
// QML engine's garbage and the heap's freed pages. The program spends its days hidden.
void releaseHiddenPopoverMemory(QQuickWindow& popover, QJSEngine& engine);

} // namespace velmora
