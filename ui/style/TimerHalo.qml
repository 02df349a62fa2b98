import QtQuick

// A circle that pulses outwards behind the stop button while a timer runs; absent under reduced motion.
Rectangle {
    id: halo

    radius: width / 2
    color: Tokens.orange500
    opacity: 0.5
    visible: !Tokens.reducedMotion

    SequentialAnimation {
        // A hidden popover draws nothing, and a running animation would wake the program every frame.
        running: halo.visible && halo.Window.visibility !== Window.Hidden
        loops: Animation.Infinite

        ParallelAnimation {
            NumberAnimation {
                target: halo
                property: "scale"
                from: 1
                to: 1.9
                duration: Tokens.haloCycle * 0.7
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Tokens.easeOut
            }
            NumberAnimation {
                target: halo
                property: "opacity"
                from: 0.5
                to: 0
                duration: Tokens.haloCycle * 0.7
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Tokens.easeOut
            }
        }
        PauseAnimation {
            duration: Tokens.haloCycle * 0.3
        }
    }
}
