import QtQuick

// Keeps Tab and Shift+Tab among the controls inside `scope` while `active`, for a modal layer: from its
// last control Tab comes back to its first, and nothing under the layer keeps the focus.
QtObject {
    id: trap

    required property Item scope
    property bool active: false
    // The control inside that had the focus last; where a Tab that left the scope started.
    property Item lastInside: null
    readonly property Item focused: active ? scope.Window.activeFocusItem : null

    onActiveChanged: lastInside = null
    // A control handles Tab by itself, moving along the whole window; a move out of the scope is turned
    // round to the scope's own controls.
    onFocusedChanged: {
        if (!focused)
            return
        if (contains(focused)) {
            lastInside = focused
        } else if (lastInside) {
            const from = lastInside
            const forward = from.nextItemInFocusChain(true) === focused
            Qt.callLater(trap.moveFrom, from, forward)
        }
    }

    function contains(item) {
        for (let i = item; i; i = i.parent)
            if (i === scope)
                return true
        return false
    }
    // Moves the focus to the next (or previous) control inside the scope, going round.
    function move(forward) {
        const start = scope.Window.activeFocusItem
        moveFrom(start && contains(start) ? start : scope, forward)
    }
    function moveFrom(start, forward) {
        if (!active || !start)
            return
        // The window's focus chain is a ring; walking it from inside the scope reaches the scope's other
        // controls, or wraps round to its first one.
        let next = start
        for (let steps = 0; steps < 1000; ++steps) {
            next = next.nextItemInFocusChain(forward)
            if (!next || next === start)
                return
            if (contains(next) && next.visible && next.enabled) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
}
