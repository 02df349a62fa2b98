import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style

// A small square button holding one icon; its accessible name is `label`.
BaseButton {
    id: button

    property string label
    property string iconPath
    property real iconSize: 16
    property color iconColor: Tokens.textSecondary
    property color hoverIconColor: iconColor
    property color hoverFill: Tokens.hoverButton
    property bool iconFilled: false
    property bool iconStroked: true
    property int cornerRadius: Tokens.radiusSm
    property real boxSize: iconSize + 2 * Tokens.space1

    implicitWidth: boxSize
    implicitHeight: boxSize
    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    ToolTip.delay: 600

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            path: button.iconPath
            size: button.iconSize
            color: button.hovered ? button.hoverIconColor : button.iconColor
            filled: button.iconFilled
            stroked: button.iconStroked
        }
    }
    background: Rectangle {
        radius: button.cornerRadius
        color: button.hovered ? button.hoverFill : "transparent"

        FocusRing {
            shown: button.visualFocus
            cornerRadius: button.cornerRadius
        }
    }
}
