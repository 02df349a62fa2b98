import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style
import Velmora.Views

// A row's hours: half-hour steps, typing, and the row's timer.
Item {
    id: control

    property var value: 0
    property string timerStartedAt
    property real now: 0
    property string format: "decimal"
    property bool canStart: false
    // Not saved yet: the hours field is outlined with dashes and says so to assistive technology.
    property bool pending: false
    readonly property bool running: timerStartedAt !== ""
    property bool editing: false
    property bool committed: false

    signal change(real hours)
    signal remove
    signal start
    signal stop

    implicitWidth: editing ? field.width : running ? runningRow.implicitWidth : idleRow.implicitWidth
    implicitHeight: 32

    function startEditing() {
        field.text = rules.editingText(control.value, control.timerStartedAt, control.now, control.format)
        committed = false
        editing = true
        field.forceActiveFocus()
        field.selectAll()
    }
    function commit() {
        if (!editing || committed)
            return
        committed = true
        editing = false
        if (guidance.unreadable(field.text)) {
            inputHint.open()
            return
        }
        const hours = rules.commit(field.text, control.value, control.running)
        if (hours !== undefined)
            control.change(hours)
    }
    function cancel() {
        committed = true
        editing = false
    }
    function step(delta) {
        const outcome = rules.step(control.value, delta, true)
        if (outcome.removes)
            control.remove()
        else if (outcome.changes)
            control.change(outcome.hours)
    }

    HoursRules {
        id: rules
    }
    HoursGuidance {
        id: guidance
    }
    // Shown for a moment when typed text could not be used, so that it is not dropped without a word.
    HintToolTip {
        id: inputHint
        objectName: "hoursInputHint"
        text: guidance.inputHint
        delay: 0
        timeout: 3000
    }

    TextField {
        id: field
        objectName: "hoursField"
        visible: control.editing
        width: 70
        height: 32
        padding: 0
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.textBase
        color: Tokens.textPrimary
        selectByMouse: true
        Accessible.name: "Hours"
        background: Rectangle {
            radius: Tokens.radiusMd
            color: Tokens.screen
            border.width: Tokens.borderWidth
            border.color: Tokens.blue500
        }
        onAccepted: control.commit()
        onActiveFocusChanged: if (!activeFocus) control.commit()
        Keys.onEscapePressed: event => {
            event.accepted = true
            control.cancel()
        }
    }

    Row {
        id: runningRow
        visible: control.running && !control.editing
        spacing: Tokens.space1_5
        anchors.verticalCenter: parent.verticalCenter

        Item {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter

            TimerHalo {
                anchors.fill: parent
            }
            BaseButton {
                id: stopButton
                objectName: "stopTimer"
                anchors.fill: parent
                padding: 0
                scale: hovered ? 1.1 : 1
                hoverEnabled: true
                Accessible.name: "Stop timer"
                onClicked: control.stop()
                HintToolTip {
                    text: "Stop timer"
                    visible: stopButton.hovered
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: Tokens.colourTransition
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: Tokens.easeInOut
                    }
                }
                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        path: IconPaths.stop
                        size: 10 * 24 / 14
                        color: Tokens.white
                        filled: true
                        stroked: false
                    }
                }
                background: Rectangle {
                    radius: width / 2
                    color: Tokens.orange500

                    FocusRing {
                        shown: stopButton.visualFocus
                        cornerRadius: stopButton.width / 2
                    }
                }
            }
        }
        BaseButton {
            id: timeButton
            objectName: "runningTime"
            height: 32
            width: Math.max(58, implicitContentWidth + 2 * Tokens.space2)
            leftPadding: Tokens.space2
            rightPadding: Tokens.space2
            text: rules.elapsedLabel(control.value, control.timerStartedAt, control.now, control.format)
            hoverEnabled: true
            Accessible.name: text
            onClicked: control.startEditing()
            HintToolTip {
                text: "Edit — the timer carries on from what you type"
                visible: timeButton.hovered
            }
            // Sized by the digits alone (its only child; a deferred item takes no ids): the children's
            // rectangle moves with the centring, and that looped.
            contentItem: Item {
                implicitWidth: children[0].implicitWidth
                implicitHeight: children[0].implicitHeight

                TabularText {
                    objectName: "runningDigits"
                    anchors.centerIn: parent
                    text: timeButton.text
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.textBase
                    font.weight: Tokens.weightMedium
                    color: Tokens.textRunning
                }
            }
            background: Rectangle {
                radius: Tokens.radiusMd
                color: Tokens.runningTimeFill
                border.width: Tokens.borderWidth
                border.color: Tokens.runningBorder

                FocusRing {
                    shown: timeButton.visualFocus
                    cornerRadius: Tokens.radiusMd
                }
            }
        }
    }

    Row {
        id: idleRow
        visible: !control.running && !control.editing
        spacing: Tokens.space0_5
        anchors.verticalCenter: parent.verticalCenter

        StepButton {
            objectName: "decreaseHours"
            text: "−"
            Accessible.name: "Decrease hours"
            onClicked: control.step(-0.5)
        }
        BaseButton {
            id: hoursButton
            objectName: "hoursButton"
            height: 32
            width: Math.max(58, implicitContentWidth + 2 * Tokens.space2)
            leftPadding: Tokens.space2
            rightPadding: Tokens.space2
            anchors.verticalCenter: parent.verticalCenter
            text: rules.hoursLabel(control.value, control.format)
            Accessible.name: text
            Accessible.description: control.pending ? "not saved yet" : ""
            onClicked: control.startEditing()
            contentItem: Text {
                text: hoursButton.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                font.weight: Tokens.weightMedium
                color: Tokens.textPrimary
            }
            background: Rectangle {
                radius: Tokens.radiusMd
                color: hoursButton.hovered ? Tokens.hoverButton : "transparent"
                border.width: control.pending ? 0 : Tokens.borderWidth
                border.color: Tokens.borderStrong

                DashedFrame {
                    visible: control.pending
                }

                FocusRing {
                    shown: hoursButton.visualFocus
                    cornerRadius: Tokens.radiusMd
                }
            }
        }
        StepButton {
            objectName: "increaseHours"
            text: "+"
            Accessible.name: "Increase hours"
            onClicked: control.step(0.5)
        }
        IconButton {
            objectName: "startTimer"
            visible: control.canStart
            anchors.verticalCenter: parent.verticalCenter
            boxSize: 28
            iconSize: 14
            label: "Start timer"
            iconPath: IconPaths.play
            iconColor: Tokens.iconQuiet
            hoverIconColor: Tokens.startHover
            iconFilled: true
            iconStroked: false
            onClicked: control.start()
        }
    }
}
