import QtQuick
import QtQuick.Shapes

// A 1 px dashed outline with rounded corners, filling its parent: the quiet mark of something not saved.
Shape {
    id: frame

    property color lineColor: Tokens.textFaint
    property real cornerRadius: Tokens.radiusMd

    readonly property real half: Tokens.borderWidth / 2
    readonly property real r: Math.min(cornerRadius, width / 2, height / 2)

    objectName: "dashedFrame"
    anchors.fill: parent
    antialiasing: true

    ShapePath {
        strokeColor: frame.lineColor
        strokeWidth: Tokens.borderWidth
        strokeStyle: ShapePath.DashLine
        dashPattern: [3, 2]
        fillColor: "transparent"

        PathSvg {
            readonly property real w: frame.width - frame.half
            readonly property real h: frame.height - frame.half
            readonly property real a: frame.half
            readonly property real r: frame.r
            path: `M ${a + r} ${a} H ${w - r} A ${r} ${r} 0 0 1 ${w} ${a + r} V ${h - r} `
                  + `A ${r} ${r} 0 0 1 ${w - r} ${h} H ${a + r} A ${r} ${r} 0 0 1 ${a} ${h - r} `
                  + `V ${a + r} A ${r} ${r} 0 0 1 ${a + r} ${a} Z`
        }
    }
}
