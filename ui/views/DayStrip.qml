pragma ComponentBehavior: Bound
import QtQuick
import Velmora.Style
import Velmora.Views

// The seven days of the selected week with each day's logged total; a click selects a day.
Rectangle {
    id: strip

    required property TimeEntriesFacade entries
    required property SettingsFacade settings
    required property DayViewModel day

    readonly property var totals: strip.entries.dayTotals

    // Every button takes the height of the tallest, so fills and underlines reach the strip's border.
    readonly property real buttonHeight: {
        let tallest = 0
        for (let i = 0; i < dayButtons.count; ++i) {
            const button = dayButtons.itemAt(i)
            if (button)
                tallest = Math.max(tallest, button.implicitHeight)
        }
        return tallest
    }

    objectName: "dayStrip"

    // Puts the keyboard on the selected day, so that keys work from the first press.
    function focusSelectedDay() {
        const button = dayButtons.itemAt(strip.entries.selectedDayIndex)
        if (button)
            button.forceActiveFocus(Qt.ActiveWindowFocusReason)
    }
    // The arrow keys select the neighbouring day and take the keyboard along.
    function stepSelection(from, step) {
        const to = from + step
        if (to < 0 || to > 6)
            return
        strip.entries.selectDay(to)
        dayButtons.itemAt(to).forceActiveFocus(Qt.TabFocusReason)
    }
    implicitHeight: buttonHeight + Tokens.borderWidth
    color: "transparent"

    HoursRules {
        id: hours
    }

    Row {
        id: row
        width: parent.width

        Repeater {
            id: dayButtons
            model: ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]

            BaseButton {
                id: dayButton

                required property int index
                required property string modelData
                readonly property bool selected: index === strip.entries.selectedDayIndex
                readonly property bool today: index === strip.day.todayIndex
                readonly property real total: strip.totals[index]
                readonly property string dayOfMonth:
                    strip.day.dayOfMonth(strip.entries.selectedWeekStart, index)

                objectName: "day" + index
                width: strip.width / 7
                height: strip.buttonHeight
                opacity: index >= 5 ? Tokens.weekendOpacity : 1
                topPadding: Tokens.space2
                bottomPadding: Tokens.space2
                leftPadding: 0
                rightPadding: 0
                Accessible.name: modelData + " " + dayOfMonth
                // Checked is what assistive technologies read as the selected day. The store owns the
                // selection, so a click's own toggle is undone and the binding comes back.
                checkable: true
                checked: selected
                onToggled: checked = Qt.binding(() => selected)
                Keys.onLeftPressed: strip.stepSelection(index, -1)
                Keys.onRightPressed: strip.stepSelection(index, 1)
                onClicked: strip.entries.selectDay(index)

                contentItem: Column {
                    spacing: Tokens.space0_5

                    SmallText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: dayButton.modelData
                        font.weight: dayButton.today ? Tokens.weightSemiBold : Tokens.weightNormal
                        color: dayButton.today ? Tokens.blue500 : Tokens.textSecondary
                    }
                    Rectangle {
                        objectName: "dayCircle" + dayButton.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 24
                        radius: 12
                        color: dayButton.today ? Tokens.blue500 : "transparent"

                        Text {
                            anchors.centerIn: parent
                            text: dayButton.dayOfMonth
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.textSm
                            font.weight: dayButton.selected && !dayButton.today ? Tokens.weightMedium
                                                                               : Tokens.weightNormal
                            color: dayButton.today ? Tokens.white
                                                   : dayButton.selected ? Tokens.textPrimary : Tokens.textStrong
                        }
                    }
                    Text {
                        objectName: "dayTotal" + dayButton.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: dayButton.total > 0
                        text: hours.hoursLabel(dayButton.total, strip.settings.timeFormat)
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.textXs
                        lineHeight: Tokens.lineXs
                        lineHeightMode: Text.FixedHeight
                        color: Tokens.textSecondary
                    }
                }
                // The fill fades in and out in its own colour and changes between real colours, never
                // through transparent black; the underline fades with it.
                background: Item {
                    Rectangle {
                        objectName: "dayFill" + dayButton.index
                        anchors.fill: parent
                        color: dayButton.selected ? Tokens.selectedDay : Tokens.hoverDay
                        opacity: dayButton.selected || dayButton.hovered ? 1 : 0
                        Behavior on color {
                            ColorAnimation {
                                duration: Tokens.colourTransition
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Tokens.easeInOut
                            }
                        }
                        Behavior on opacity {
                            NumberAnimation {
                                duration: Tokens.colourTransition
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Tokens.easeInOut
                            }
                        }
                    }
                    FocusRing {
                        shown: dayButton.visualFocus
                        inset: true
                    }
                    Rectangle {
                        objectName: "dayUnderline" + dayButton.index
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Tokens.borderThick
                        color: Tokens.blue500
                        opacity: dayButton.selected ? 1 : 0
                        Behavior on opacity {
                            NumberAnimation {
                                duration: Tokens.colourTransition
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: Tokens.easeInOut
                            }
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: Tokens.borderWidth
        color: Tokens.border
        z: -1
    }
}
