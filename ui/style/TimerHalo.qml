import QtQuick

// A circle that pulses outwards behind the stop button while a timer runs; absent under reduced motion.
// Frames are drawn where the eased motion is, each one moving the edge by about half a pixel, rather than at
// the display's rate: fast at the start of a pulse, sparse as it slows, none while it rests at the end of a
// cycle. The popover may stay open for hours, and each frame costs a redraw.
Rectangle {
    id: halo

    readonly property int growMs: Tokens.haloCycle * 0.7
    // Eased progress 0 … 1 of each frame, and when it is due (ms into the cycle); the last one is the rest.
    readonly property var frames: framesOf(18, 40)
    property int frame: 0
    readonly property real eased: frames[frame].eased

    // A point of the cubic Bézier curve through (0, 0), (a, ·), (b, ·), (1, 1) at parameter t, on one axis.
    function along(t, a, b) {
        return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t
    }
    // `steps` equal steps of the eased progress, none closer in time than `minGapMs` to the previous one.
    function framesOf(steps, minGapMs) {
        const curve = Tokens.easeOut
        const list = [{ eased: 0, at: 0 }]
        for (let k = 1; k <= steps; ++k) {
            let low = 0
            let high = 1
            for (let i = 0; i < 24; ++i) {
                const mid = (low + high) / 2
                if (along(mid, curve[1], curve[3]) < k / steps)
                    low = mid
                else
                    high = mid
            }
            const at = Math.round(along(high, curve[0], curve[2]) * growMs)
            if (k < steps && at - list[list.length - 1].at < minGapMs)
                continue
            list.push({ eased: k / steps, at: Math.max(at, list[list.length - 1].at + minGapMs) })
        }
        return list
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
        interval: halo.frame === halo.frames.length - 1 ? Tokens.haloCycle - halo.frames[halo.frame].at
                                                          : halo.frames[halo.frame + 1].at - halo.frames[halo.frame].at
        onRunningChanged: halo.frame = 0
        onTriggered: halo.frame = (halo.frame + 1) % halo.frames.length
    }
}
