pragma ComponentBehavior: Bound
import QtQuick

// One line of text whose digits all take the width of the widest digit of the font, so that a running
// time keeps its width as it counts, also in fonts whose digits are proportional.
Row {
    id: tabular

    property string text
    property font font
    property color color
    readonly property real digitWidth: {
        let widest = 0
        for (let digit = 0; digit <= 9; ++digit)
            widest = Math.max(widest, metrics.advanceWidth(String(digit)))
        return widest
    }

    Accessible.ignored: true

    FontMetrics {
        id: metrics
        font: tabular.font
    }
    Repeater {
        model: tabular.text.split("")

        Text {
            required property string modelData
            width: modelData >= "0" && modelData <= "9" ? tabular.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            font: tabular.font
            color: tabular.color
            Accessible.ignored: true
        }
    }
}
