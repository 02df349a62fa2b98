import QtQuick
import QtQuick.Shapes
import Velmora.Style

// One icon drawing on a 24-unit square, scaled to `size`: stroked 2 units wide with round caps and
// joins, and filled as well when `filled` is set.
Item {
    id: icon

    property string path
    property color color: Tokens.textPrimary
    property real size: 16
    property bool stroked: true
    property bool filled: false

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            strokeColor: icon.stroked ? icon.color : "transparent"
            strokeWidth: icon.stroked ? 2 : 0
            fillColor: icon.filled ? icon.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin

            PathSvg {
                path: SvgPathText.readable(icon.path)
            }
        }
    }
}
