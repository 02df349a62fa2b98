import QtQuick
import QtQuick.Controls.Basic

// What every button of ours does whatever it looks like: Return and Enter press it as Space does, and the
// pointer over it is a hand. Users draw its content and background.
Button {
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
