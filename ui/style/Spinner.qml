import QtQuick
import QtQuick.Shapes

// A ring with its top quarter open, turning once a second.
Item {
    id: spinner

    property real size: 24

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Animation
    Accessible.name: "Loading"

    Shape {
        id: ring
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: Tokens.blue500
            strokeWidth: Tokens.borderThick
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap

            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: spinner.size / 2 - Tokens.borderThick / 2
                radiusY: radiusX
                startAngle: -45
                sweepAngle: 270
            }
        }

        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: Tokens.spinnerTurn
            loops: Animation.Infinite
            // A hidden popover draws nothing, and a running animation would wake the program every frame.
            running: spinner.visible && spinner.Window.visibility !== Window.Hidden
        }
    }
}
