import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style

// A full-width list row of the picker: 16 × 12 px padding, a separator below, grey 50 under the pointer.
Button {
    id: row

    default property alias content: inner.data
    property real bodyHeight: Tokens.lineBase

    width: parent ? parent.width : 0
    height: bodyHeight + 2 * Tokens.space3 + Tokens.borderWidth
    padding: 0
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {}
    background: Rectangle {
        color: row.hovered ? Tokens.hoverRow : "transparent"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Tokens.borderWidth
            color: Tokens.separator
        }
        FocusRing {
            shown: row.visualFocus
            inset: true
        }
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.leftMargin: Tokens.space4
        anchors.rightMargin: Tokens.space4
        anchors.topMargin: Tokens.space3
        anchors.bottomMargin: Tokens.space3 + Tokens.borderWidth
    }
    HoverHandler {
        cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
