import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style

// A tooltip in the popover's look. Each control has its own, so moving to a neighbour waits the half second
// again instead of jumping over at once.
ToolTip {
    id: tip

    readonly property real maximumWidth: 260

    delay: 500
    width: Math.min(implicitWidth, maximumWidth)
    leftPadding: Tokens.space2
    rightPadding: Tokens.space2
    topPadding: Tokens.space1
    bottomPadding: Tokens.space1
    font.family: Tokens.fontFamily
    font.pixelSize: Tokens.textSm

    contentItem: Text {
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        lineHeight: Tokens.lineSm
        lineHeightMode: Text.FixedHeight
        color: Tokens.tooltipText
    }
    background: Rectangle {
        objectName: "hintToolTip"
        radius: Tokens.radiusMd
        color: Tokens.tooltipFill
        border.width: Tokens.borderWidth
        border.color: Tokens.tooltipBorder
    }
}
