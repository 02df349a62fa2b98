pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style
import Velmora.Views

// The full-window chooser of a project and, where it has several, one of its tasks.
FocusScope {
    id: picker

    property bool open: false
    property var projects: []
    property var chosenProject: null
    signal select(string projectId, string taskId)
    signal close

    objectName: "projectPicker"
    anchors.fill: parent
    visible: open
    z: 100
    onOpenChanged: {
        chosenProject = null
        if (open)
            body.forceActiveFocus()
    }
    // A modal layer: Tab stays among the picker's controls, Escape closes it.
    Keys.onTabPressed: event => {
        event.accepted = true
        trap.move(true)
    }
    Keys.onBacktabPressed: event => {
        event.accepted = true
        trap.move(false)
    }
    Keys.onEscapePressed: event => {
        event.accepted = true
        chosenProject = null
        picker.close()
    }

    FocusTrap {
        id: trap
        scope: picker
        active: picker.open
    }

    // Clearing the task step destroys the row that was clicked, so the choice is made from here.
    function finish(projectId, taskId) {
        chosenProject = null
        picker.select(projectId, taskId)
    }
    function choose(project) {
        if (!rules.canChoose(project.tasks.length))
            return
        if (rules.choosesAtOnce(project.tasks.length)) {
            finish(project.id, project.tasks[0].id)
        } else {
            chosenProject = project
        }
    }

    PickerRules {
        id: rules
    }

    Rectangle {
        anchors.fill: parent
        color: Tokens.screen
    }
    // Nothing under the picker reacts to the pointer, hovering included.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: header
        objectName: "pickerHeader"
        width: parent.width
        // As tall as its tallest piece, the close button, with the padding and the border.
        height: Math.max(Tokens.lineBase, closeButton.height) + 2 * Tokens.space3 + Tokens.borderWidth

        Text {
            anchors.left: parent.left
            anchors.leftMargin: Tokens.space4
            anchors.verticalCenter: parent.verticalCenter
            visible: picker.chosenProject === null
            text: "Add project"
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textBase
            font.weight: Tokens.weightSemiBold
            color: Tokens.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        BaseButton {
            id: back
            objectName: "pickerBack"
            anchors.left: parent.left
            anchors.leftMargin: Tokens.space4
            anchors.verticalCenter: parent.verticalCenter
            visible: picker.chosenProject !== null
            padding: 0
            text: "Back"
            Accessible.name: text
            onClicked: picker.chosenProject = null
            contentItem: Row {
                spacing: Tokens.space1
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    path: IconPaths.chevronLeft
                    size: 16
                    color: Tokens.textLink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: back.text
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.textBase
                    color: Tokens.textLink
                }
            }
            background: Item {
                FocusRing {
                    shown: back.visualFocus
                    cornerRadius: Tokens.radiusSm
                }
            }
        }
        IconButton {
            id: closeButton
            objectName: "pickerClose"
            anchors.right: parent.right
            anchors.rightMargin: Tokens.space4
            anchors.verticalCenter: parent.verticalCenter
            label: "Close"
            iconPath: IconPaths.cross
            iconColor: Tokens.grey500
            hoverFill: Tokens.grey100
            onClicked: {
                picker.chosenProject = null
                picker.close()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Tokens.borderWidth
            color: Tokens.border
        }
    }

    Flickable {
        id: body
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: list.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ThinScrollBar {}

        Column {
            id: list
            width: body.width

            Text {
                objectName: "noProjects"
                width: parent.width
                visible: picker.chosenProject === null && picker.projects.length === 0
                padding: Tokens.space6
                horizontalAlignment: Text.AlignHCenter
                text: "No projects available"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                color: Tokens.grey500
            }

            Repeater {
                model: picker.chosenProject === null ? picker.projects : []

                ListRowButton {
                    id: projectRow
                    required property var modelData
                    readonly property bool choosable: rules.canChoose(modelData.tasks.length)
                    objectName: "project_" + modelData.name
                    bodyHeight: Tokens.lineBase + Tokens.lineSm
                    enabled: choosable
                    Accessible.name: modelData.name
                    Accessible.description: choosable ? "" : "No tasks to choose"
                    onClicked: picker.choose(modelData)

                    Row {
                        anchors.fill: parent
                        spacing: Tokens.space3

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            radius: 6
                            color: projectRow.modelData.color
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 12 - (chevron.visible ? 16 + Tokens.space3 : 0) - Tokens.space3
                            BodyText {
                                width: parent.width
                                textFormat: Text.PlainText
                                text: projectRow.modelData.name
                                elide: Text.ElideRight
                                color: projectRow.choosable ? Tokens.textPrimary : Tokens.textSecondary
                            }
                            SmallText {
                                objectName: "projectSecondLine"
                                width: parent.width
                                textFormat: Text.PlainText
                                text: projectRow.choosable ? projectRow.modelData.clientName
                                                           : (projectRow.modelData.clientName
                                                              ? projectRow.modelData.clientName + " · " : "")
                                                             + "No tasks to choose"
                                elide: Text.ElideRight
                            }
                        }
                        Icon {
                            id: chevron
                            anchors.verticalCenter: parent.verticalCenter
                            visible: rules.showsChevron(projectRow.modelData.tasks.length)
                            path: IconPaths.chevronRight
                            size: 16
                            color: Tokens.chevron
                        }
                    }
                }
            }

            Rectangle {
                objectName: "pickerBanner"
                visible: picker.chosenProject !== null
                width: parent.width
                height: bannerColumn.height + 2 * Tokens.space3 + Tokens.borderWidth
                color: Tokens.subtle

                Rectangle {
                    id: bannerDot
                    x: Tokens.space4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    radius: 6
                    color: picker.chosenProject ? picker.chosenProject.color : "transparent"
                }
                Column {
                    id: bannerColumn
                    anchors.left: bannerDot.right
                    anchors.leftMargin: Tokens.space2
                    anchors.right: parent.right
                    anchors.rightMargin: Tokens.space4
                    anchors.verticalCenter: parent.verticalCenter
                    BodyText {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: picker.chosenProject ? picker.chosenProject.name : ""
                        elide: Text.ElideRight
                        font.weight: Tokens.weightMedium
                    }
                    SmallText {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: picker.chosenProject ? picker.chosenProject.clientName : ""
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Tokens.borderWidth
                    color: Tokens.border
                }
            }

            Repeater {
                model: picker.chosenProject !== null ? picker.chosenProject.tasks : []

                ListRowButton {
                    id: taskRow
                    required property var modelData
                    objectName: "task_" + modelData.name
                    Accessible.name: modelData.name
                    onClicked: picker.finish(picker.chosenProject.id, taskRow.modelData.id)

                    Text {
                        anchors.left: parent.left
                        anchors.right: taskChevron.left
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: taskRow.modelData.name
                        elide: Text.ElideRight
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.textBase
                        color: Tokens.textPrimary
                    }
                    Icon {
                        id: taskChevron
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        path: IconPaths.chevronRight
                        size: 16
                        color: Tokens.chevron
                    }
                }
            }
        }
    }
}
