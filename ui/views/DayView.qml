import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style
import Velmora.Views

// The selected day's rows, the "Add project" button, the daily total and the day's overlays.
Item {
    id: view

    required property TimeEntriesFacade entries
    required property ProjectsFacade projects
    required property SettingsFacade settings
    required property DayViewModel day

    objectName: "dayView"

    HoursRules {
        id: hours
    }
    HoursGuidance {
        id: guidance
    }

    // Below the list, so that a message coming or going never moves the rows under the pointer.
    Rectangle {
        id: errorLine
        objectName: "errorLine"
        visible: view.day.errorText !== ""
        anchors.bottom: totalBar.visible ? totalBar.top : parent.bottom
        width: parent.width
        height: visible ? errorText.implicitHeight + 2 * Tokens.space2 + Tokens.borderWidth : 0
        color: Tokens.errorFill

        SmallText {
            id: errorText
            x: Tokens.space4
            y: Tokens.space2 + Tokens.borderWidth
            width: parent.width - 2 * Tokens.space4
            textFormat: Text.PlainText
            text: view.day.errorText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            color: Tokens.textError
        }
        Rectangle {
            width: parent.width
            height: Tokens.borderWidth
            color: Tokens.errorBorder
        }
    }

    Flickable {
        id: list
        anchors.top: parent.top
        anchors.bottom: errorLine.visible ? errorLine.top : totalBar.visible ? totalBar.top : parent.bottom
        width: parent.width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ThinScrollBar {}

        Column {
            id: column
            width: list.width

            Column {
                objectName: "emptyState"
                visible: rowsRepeater.count === 0
                width: parent.width
                topPadding: Tokens.space12
                bottomPadding: Tokens.space12
                spacing: Tokens.space1

                BodyText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No time logged"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: Tokens.textSecondary
                }
                SmallText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Add a project to start tracking"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: Tokens.textFaint
                }
            }

            // Its delegate uses this file's ids: the lint is told so as for the overlays below (the pragma
            // that binds components is for a whole file).
            // qmllint disable unqualified
            Repeater {
                id: rowsRepeater
                model: view.day.rows

                EntryRow {
                    required property var row
                    entry: row
                    width: column.width
                    day: view.day
                    now: view.entries.now
                    format: view.settings.timeFormat
                    canStart: view.day.selectedIsToday && !row.pending
                }
            }
            // qmllint enable unqualified

            BaseButton {
                id: addProject
                objectName: "addProject"
                width: parent.width
                height: Tokens.lineBase + 2 * Tokens.space3
                padding: 0
                text: "Add project"
                Accessible.name: text
                onClicked: view.day.openPicker()
                contentItem: Item {
                    Row {
                        x: Tokens.space4
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Tokens.space2
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            path: IconPaths.plus
                            size: 16
                            color: Tokens.textSecondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: addProject.text
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.textBase
                            color: Tokens.textSecondary
                        }
                    }
                }
                background: Rectangle {
                    color: addProject.hovered ? Tokens.hoverRow : "transparent"

                    FocusRing {
                        shown: addProject.visualFocus
                        inset: true
                    }
                }
            }
        }
    }

    Rectangle {
        id: totalBar
        objectName: "dailyTotal"
        visible: view.day.dayTotal > 0
        anchors.bottom: parent.bottom
        width: parent.width
        height: Tokens.lineBase + 2 * Tokens.space2_5 + Tokens.borderWidth
        color: Tokens.subtle

        Rectangle {
            width: parent.width
            height: Tokens.borderWidth
            color: Tokens.border
        }
        Text {
            x: Tokens.space4
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: Tokens.borderWidth / 2
            text: "Daily total"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textBase
            color: Tokens.textSecondary
        }
        Text {
            objectName: "dayTooLong"
            anchors.right: totalValue.left
            anchors.rightMargin: Tokens.space2
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: Tokens.borderWidth / 2
            visible: guidance.dayTooLong(view.day.dayTotal)
            text: guidance.dayTooLongMark
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textSm
            color: Tokens.textError
        }
        Text {
            id: totalValue
            objectName: "dailyTotalValue"
            anchors.right: parent.right
            anchors.rightMargin: Tokens.space4
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: Tokens.borderWidth / 2
            text: hours.hoursLabel(view.day.dayTotal, view.settings.timeFormat)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textBase
            font.weight: Tokens.weightSemiBold
            color: guidance.dayTooLong(view.day.dayTotal) ? Tokens.textError : Tokens.textPrimary
        }
    }

    // The overlays cover the whole popover. Each is built the first time it opens, then kept: a popover
    // opened many times a day mostly shows none of them, and they weigh about 2 MiB. Built closed and opened
    // once complete, so each opening runs as it always did.
    // Their components use this file's ids. The lint takes them for unqualified, as the components could be
    // created elsewhere; binding them to this file (pragma ComponentBehavior: Bound) would say they are
    // not, but the Loader of Qt 6.4 refuses to create bound components.
    // qmllint disable unqualified
    Loader {
        id: pickerLoader
        parent: view.Window.contentItem
        anchors.fill: parent
        z: 100
        active: false
        Binding {
            target: pickerLoader
            property: "active"
            value: true
            when: view.day.pickerOpen
            restoreMode: Binding.RestoreNone
        }
        sourceComponent: ProjectPicker {
            property bool built: false
            open: built && view.day.pickerOpen
            projects: view.projects.projects
            onSelect: (projectId, taskId) => view.day.choose(projectId, taskId)
            onClose: view.day.closePicker()
            Component.onCompleted: built = true
        }
    }
    Loader {
        id: noteLoader
        parent: view.Window.contentItem
        anchors.fill: parent
        z: 100
        active: false
        Binding {
            target: noteLoader
            property: "active"
            value: true
            when: view.day.noteOpen
            restoreMode: Binding.RestoreNone
        }
        sourceComponent: NoteDialog {
            property bool built: false
            open: built && view.day.noteOpen
            title: view.day.noteTitle
            value: view.day.noteValue
            required: view.day.noteRequired
            onSave: note => view.day.saveNote(note)
            onClose: view.day.closeNote()
            Component.onCompleted: built = true
        }
    }
    Loader {
        id: confirmLoader
        parent: view.Window.contentItem
        anchors.fill: parent
        z: 100
        active: false
        Binding {
            target: confirmLoader
            property: "active"
            value: true
            when: view.day.confirmOpen
            restoreMode: Binding.RestoreNone
        }
        sourceComponent: ConfirmDialog {
            property bool built: false
            open: built && view.day.confirmOpen
            title: view.day.confirmTitle
            message: view.day.confirmMessage
            confirmLabel: "Delete"
            onConfirm: view.day.confirmDelete()
            onClose: view.day.closeConfirm()
            Component.onCompleted: built = true
        }
    }
    // qmllint enable unqualified
}
