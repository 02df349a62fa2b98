pragma Singleton
import QtQuick

// The one source of colours, type, spacing, radii, borders, shadows and motion for every view.
// Raw palette first, then the roles the views use; a role follows `dark` where the dark look differs.
QtObject {
    // Set by the application root from the desktop's preferences.
    property bool dark: false
    property bool reducedMotion: false

    readonly property color white: "#ffffff"
    readonly property color grey50: "#f9fafb"
    readonly property color grey100: "#f3f4f6"
    readonly property color grey200: "#e5e7eb"
    readonly property color grey300: "#d1d5db"
    readonly property color grey400: "#9ca3af"
    readonly property color grey500: "#6b7280"
    readonly property color grey600: "#4b5563"
    readonly property color grey700: "#374151"
    readonly property color grey800: "#1f2937"
    readonly property color grey900: "#111827"
    readonly property color blue50: "#eff6ff"
    readonly property color blue100: "#dbeafe"
    readonly property color blue500: "#3b82f6"
    readonly property color blue600: "#2563eb"
    readonly property color orange50: "#fff7ed"
    readonly property color orange400: "#fb923c"
    readonly property color orange500: "#f97316"
    readonly property color orange600: "#ea580c"
    readonly property color orange700: "#c2410c"
    readonly property color red50: "#fef2f2"
    readonly property color red200: "#fecaca"
    readonly property color red500: "#ef4444"
    readonly property color red600: "#dc2626"
    readonly property color red700: "#b91c1c"
    readonly property color amber500: "#f59e0b"
    readonly property color amber600: "#d97706"
    readonly property color backdrop: "#66000000"
    readonly property color googleBlue: "#4285F4"
    readonly property color googleGreen: "#34A853"
    readonly property color googleYellow: "#FBBC05"
    readonly property color googleRed: "#EA4335"

    // Surfaces.
    readonly property color page: dark ? "#020817" : white
    readonly property color screen: dark ? grey900 : white          // full-window screens, picker, text fields
    readonly property color raised: dark ? grey800 : white          // menu, dialog panels, sign-in button
    readonly property color subtle: dark ? grey800 : grey50         // daily total bar, picker banner
    readonly property color hoverButton: dark ? grey700 : grey100   // small buttons under the pointer
    readonly property color hoverRow: dark ? grey800 : grey50       // list rows under the pointer
    readonly property color hoverDay: dark ? grey800 : grey100      // day buttons under the pointer
    readonly property color selectedDay: dark ? Qt.rgba(0x1e / 255, 0x3a / 255, 0x8a / 255, 0.2) : blue50
    readonly property color avatarFill: dark ? "#1e3a8a" : blue100
    readonly property color errorFill: dark ? "#450a0a" : red50
    readonly property color runningTimeFill: dark ? "#431407" : orange50
    readonly property color runningRow: dark ? Qt.rgba(0x43 / 255, 0x14 / 255, 0x07 / 255, 0.4) : "#b3fff7ed"

    // Text.
    readonly property color pageText: dark ? "#f8fafc" : "#020817"
    readonly property color textPrimary: dark ? white : grey900
    readonly property color textStrong: dark ? grey300 : grey700    // "Today", day numbers, "Refresh"
    readonly property color textMuted: dark ? grey300 : grey600     // "Cancel" buttons
    readonly property color textSecondary: dark ? grey400 : grey500
    readonly property color textFaint: dark ? grey500 : grey400     // empty state's second line, status line
    readonly property color textLink: dark ? "#60a5fa" : blue600
    readonly property color avatarText: dark ? "#93c5fd" : blue600
    readonly property color textError: dark ? "#f87171" : red600
    readonly property color textNeedsNote: dark ? "#fbbf24" : amber600
    readonly property color textRunning: dark ? "#fdba74" : orange700
    readonly property color weekArrow: dark ? grey400 : grey600
    readonly property color startHover: dark ? orange400 : orange600
    // Colours that stay light in the dark look too.
    readonly property color iconQuiet: grey400                      // stepper, start, remove icons
    readonly property color chevron: grey300
    readonly property color placeholder: grey400

    // Borders.
    readonly property color border: dark ? grey700 : grey200
    readonly property color borderStrong: dark ? grey600 : grey200  // "Today", the hours button
    readonly property color fieldBorder: dark ? grey600 : grey300
    readonly property color separator: dark ? grey800 : grey100
    readonly property color runningBorder: dark ? orange500 : orange400
    readonly property color errorBorder: dark ? "#7f1d1d" : red200

    // Tooltips and the popover's own edge, which must show over white and dark windows alike.
    readonly property color tooltipFill: dark ? grey700 : grey900
    readonly property color tooltipBorder: dark ? grey600 : grey900
    readonly property color tooltipText: white
    readonly property color popoverEdge: dark ? grey600 : grey300

    // Type.
    readonly property string fontFamily: Application.font.family
    readonly property int textXs: 10
    readonly property int textSm: 12
    readonly property int textBase: 14
    readonly property int textLg: 18
    readonly property int textXl: 24
    readonly property real lineXs: 15
    readonly property real lineSm: 16
    readonly property real lineBase: 20
    readonly property real lineLg: 28
    readonly property real lineXl: 32
    readonly property int weightLight: Font.Light
    readonly property int weightNormal: Font.Normal
    readonly property int weightMedium: Font.Medium
    readonly property int weightSemiBold: Font.DemiBold

    // Spacing scale.
    readonly property int space0_5: 2
    readonly property int space1: 4
    readonly property int space1_5: 6
    readonly property int space2: 8
    readonly property int space2_5: 10
    readonly property int space3: 12
    readonly property int space4: 16
    readonly property int space6: 24
    readonly property int space8: 32
    readonly property int space12: 48

    // Corner radii.
    readonly property int radius: 8
    readonly property int radiusMd: radius - 2
    readonly property int radiusSm: 4
    readonly property int radiusXl: 12

    // Borders and focus rings.
    readonly property int borderWidth: 1
    readonly property int borderThick: 2
    readonly property int focusRing: 2

    // Opacities.
    readonly property real weekendOpacity: 0.6
    readonly property real disabledSignInOpacity: 0.5
    readonly property real disabledSaveOpacity: 0.4

    // Scroll bars.
    readonly property int scrollBarWidth: 6
    readonly property color scrollThumb: dark ? Qt.rgba(0x94 / 255, 0xa3 / 255, 0xb8 / 255, 0.3)
                                              : Qt.rgba(0x64 / 255, 0x74 / 255, 0x8b / 255, 0.3)
    readonly property color scrollThumbHover: dark ? Qt.rgba(0x94 / 255, 0xa3 / 255, 0xb8 / 255, 0.5)
                                                   : Qt.rgba(0x64 / 255, 0x74 / 255, 0x8b / 255, 0.5)

    // Shadows as layers "offsetX,offsetY,blur,spread,opacity", drawn by ShadowFrame as nine-patch
    // images. `margin` is how far the image reaches beyond the panel; `slice` is the nine-patch border,
    // wide enough to hold each corner's whole blur.
    readonly property var menuShadow: ({
            "layers": "0,10,15,-3,0.1;0,4,6,-4,0.1",
            "radius": radiusMd,
            "margin": 24,
            "slice": 56
        })
    readonly property var dialogShadow: ({
            "layers": "0,20,25,-5,0.1;0,8,10,-6,0.1",
            "radius": radiusXl,
            "margin": 40,
            "slice": 98
        })

    // Motion.
    readonly property int colourTransition: 150
    readonly property var easeInOut: [0.4, 0, 0.2, 1, 1, 1]
    readonly property var easeOut: [0, 0, 0.2, 1, 1, 1]
    readonly property int haloCycle: 2400
    readonly property int spinnerTurn: 1000

    // Sizes of the popover's pieces.
    readonly property int popoverWidth: 380
    readonly property int popoverHeight: 520
}
