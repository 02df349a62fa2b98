import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style

// "Cancel", "Save" and confirming buttons of the dialogs: 6 px corners, 12 × 6 px padding, 14 px text.
Button {
    id: button

    property color textColor: Tokens.textMuted
    property color fill: "transparent"
    property color hoverFill: Tokens.hoverButton
    property color ringColor: Tokens.blue500
    property bool strong: false

    padding: 0
    leftPadding: Tokens.space3
    rightPadding: Tokens.space3
    topPadding: Tokens.space1_5
    bottomPadding: Tokens.space1_5
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: BodyText {
        text: button.text
        font.weight: button.strong ? Tokens.weightMedium : Tokens.weightNormal
        color: button.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Tokens.radiusMd
        color: button.hovered && button.enabled ? button.hoverFill : button.fill

        FocusRing {
            shown: button.visualFocus
            ringColor: button.ringColor
            cornerRadius: Tokens.radiusMd
        }
    }
    HoverHandler {
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
