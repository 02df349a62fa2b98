/*
 * Drops the popover scene's caches, runs the JavaScript garbage collector, then hands freed heap
 * pages back to the system.
 */
#include "HiddenPopoverMemory.h"

#include <QJSEngine>
#include <QQuickWindow>

#include <malloc.h>

namespace velmora {

void releaseHiddenPopoverMemory(QQuickWindow& popover, QJSEngine& engine)
{
    popover.releaseResources();
    engine.collectGarbage();
    ::malloc_trim(0);
}

} // namespace velmora
