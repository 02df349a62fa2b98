import QtQuick
import Velmora.Style

// A 1 px edge around the whole popover, above its dialogs and picker, so that it stands out against any
// window behind it. It takes no input.
Rectangle {
    objectName: "popoverBorder"
    anchors.fill: parent
    z: 1000
    color: "transparent"
    border.width: Tokens.borderWidth
    border.color: Tokens.popoverEdge
}
