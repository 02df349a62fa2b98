import QtQuick
import Velmora.Style

// A full-width item of the account menu: a 16 px icon and the text.
BaseButton {
    id: item

    property string iconPath
    property color textColor: Tokens.textStrong

    width: parent ? parent.width : 0
    height: Tokens.lineBase + 2 * Tokens.space2
    padding: 0
    Accessible.name: text

    contentItem: Item {
        Row {
            x: Tokens.space3
            anchors.verticalCenter: parent.verticalCenter
            spacing: Tokens.space2
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                path: item.iconPath
                size: 16
                color: item.textColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                color: item.textColor
            }
        }
    }
    background: Rectangle {
        color: item.hovered ? Tokens.hoverButton : "transparent"

        FocusRing {
            shown: item.visualFocus
            inset: true
        }
    }
}
