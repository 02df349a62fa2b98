import QtQuick

// A circle that pulses outwards behind the stop button while a timer runs; absent under reduced motion.
// The pulse is drawn a few frames a second rather than at the display's rate, and not at all while it
// rests at the end of each cycle: a circle this small and this soft reads as smooth either way, and the
// popover stays open for hours.
Rectangle {
    id: halo

    readonly property int framesPerSecond: 15
    readonly property int growMs: Tokens.haloCycle * 0.7
    readonly property int restMs: Tokens.haloCycle - growMs
    readonly property int frameCount: Math.round(growMs * framesPerSecond / 1000)
    // 0 … frameCount: how far the pulse has grown; frameCount is its rest, fully grown and faded.
    property int frame: 0
    readonly property real eased: easedAt(frame / frameCount)

    // The cubic Bézier easing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at progress x.
    function easedAt(x) {
        const curve = Tokens.easeOut
        const along = (t, a, b) => 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t
        let low = 0
        let high = 1
        for (let i = 0; i < 24; ++i) {
            const mid = (low + high) / 2
            if (along(mid, curve[0], curve[2]) < x)
                low = mid
            else
                high = mid
        }
        return along((low + high) / 2, curve[1], curve[3])
    }

    radius: width / 2
    color: Tokens.orange500
    scale: 1 + 0.9 * eased
    opacity: 0.5 * (1 - eased)
    visible: !Tokens.reducedMotion

    Timer {
        // A hidden popover draws nothing, and a running pulse would wake the program for every frame.
        running: halo.visible && halo.Window.visibility !== Window.Hidden
        repeat: true
        interval: halo.frame === halo.frameCount ? halo.restMs : halo.growMs / halo.frameCount
        onRunningChanged: halo.frame = 0
        onTriggered: halo.frame = halo.frame === halo.frameCount ? 0 : halo.frame + 1
    }
}
