import QtQuick
import Velmora.Style

// "−" and "+" of the hours stepper.
BaseButton {
    id: button

    width: 28
    height: 28
    padding: 0
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined

    contentItem: Text {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.textLg
        font.weight: Tokens.weightLight
        color: Tokens.iconQuiet
    }
    background: Rectangle {
        radius: Tokens.radiusSm
        color: button.hovered ? Tokens.hoverButton : "transparent"

        FocusRing {
            shown: button.visualFocus
            cornerRadius: Tokens.radiusSm
        }
    }
}
