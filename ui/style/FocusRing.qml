import QtQuick

// A 2 px ring that shows a control has the keyboard focus. Put it in the control's background and bind
// `shown` to the control's visualFocus, which is true for focus that came from the keyboard only. The ring
// lies just outside the edge, or just inside it (`inset`) where a neighbour or a clipping list would hide
// an outside ring.
Rectangle {
    property bool shown: false
    property bool inset: false
    property color ringColor: Tokens.blue500
    property real cornerRadius: 0

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: inset ? 0 : -Tokens.focusRing
    radius: inset ? cornerRadius : cornerRadius + Tokens.focusRing
    color: "transparent"
    border.width: Tokens.focusRing
    border.color: ringColor
    visible: shown
    z: 1
}
