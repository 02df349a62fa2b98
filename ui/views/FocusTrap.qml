import QtQuick

// Keeps Tab and Shift+Tab among the controls inside `scope`, for a modal layer: from its last control
// Tab comes back to its first, and nothing under the layer can take the focus.
QtObject {
    required property Item scope

    function contains(item) {
        for (let i = item; i; i = i.parentItem)
            if (i === scope)
                return true
        return false
    }
    // Moves the focus to the next (or previous) control inside the scope, going round.
    function move(forward) {
        const window = scope.Window.window
        const start = window ? window.activeFocusItem : null
        let next = start && contains(start) ? start : scope
        // The window's focus chain is a ring; walking it from inside the scope reaches the scope's other
        // controls, or wraps round to its first one.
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
