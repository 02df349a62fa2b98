import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style

// 6 px wide, no track, a translucent thumb with round ends.
ScrollBar {
    id: bar

    width: Tokens.scrollBarWidth
    padding: 0
    policy: size < 1 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    contentItem: Rectangle {
        implicitWidth: Tokens.scrollBarWidth
        radius: Tokens.scrollBarWidth / 2
        color: bar.hovered || bar.pressed ? Tokens.scrollThumbHover : Tokens.scrollThumb
    }
    background: Item {}
}
