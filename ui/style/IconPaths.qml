pragma Singleton
import QtQuick

// Icon drawings on a 24-unit square.
QtObject {
    readonly property string chevronLeft: "M15 19l-7-7 7-7"
    readonly property string chevronRight: "M9 5l7 7-7 7"
    readonly property string cross: "M6 18L18 6M6 6l12 12"
    readonly property string plus: "M12 4v16m8-8H4"
    readonly property string note: "M8 10h8m-8 4h5m-9.5 6.5V6a2 2 0 012-2h13a2 2 0 012 2v10a2 2 0 01-2 2H8l-4.5 4.5z"
    readonly property string bin: "M19 7l-.867 12.142A2 2 0 0116.138 21H7.862a2 2 0 01-1.995-1.858L5 7m5 4v6m4-6v6m1-10V4a1 1 0 00-1-1h-4a1 1 0 00-1 1v3M4 7h16"
    readonly property string refresh: "M4 4v5h.582m15.356 2A8.001 8.001 0 004.582 9m0 0H9m11 11v-5h-.581m0 0a8.003 8.003 0 01-15.357-2m15.357 2H15"
    readonly property string clock: "M12 8v4l3 3m6-3a9 9 0 11-18 0 9 9 0 0118 0z"
    readonly property string signOut: "M17 16l4-4m0 0l-4-4m4 4H7m6 4v1a3 3 0 01-3 3H6a3 3 0 01-3-3V7a3 3 0 013-3h4a3 3 0 013 3v1"
    readonly property string play: "M8 5.14v13.72a1 1 0 001.5.86l11-6.86a1 1 0 000-1.72l-11-6.86A1 1 0 008 5.14z"
    readonly property string stop: "M7 5h10a2 2 0 0 1 2 2v10a2 2 0 0 1 -2 2H7a2 2 0 0 1 -2 -2V7a2 2 0 0 1 2 -2z"
}
