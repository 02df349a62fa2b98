import QtQuick
import Velmora.Style
import Velmora.Views

// One row of the day: dot, project and task with the note, note and remove buttons, and the hours.
Rectangle {
    id: entryRow

    property var entry
    property DayViewModel day
    property real now
    property string format
    property bool canStart
    readonly property string label: day.rowLabel(entry.projectName, entry.taskName)
    readonly property var note: entry.hasDescription ? entry.description : null
    readonly property bool showControls: rowHover.hovered || noteButton.activeFocus || removeButton.activeFocus

    objectName: "row_" + label
    height: Math.max(textBlock.implicitHeight, 32) + 2 * Tokens.space2_5 + Tokens.borderWidth
    color: entry.running ? Tokens.runningRow : "transparent"

    HoverHandler {
        id: rowHover
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: Tokens.borderWidth
        color: Tokens.separator
    }

    // Dot, text, note button, remove button and hours, 10 px apart; the hidden remove button takes no room.
    Item {
        id: line
        x: Tokens.space4
        y: Tokens.space2_5
        width: parent.width - 2 * Tokens.space4
        height: parent.height - 2 * Tokens.space2_5 - Tokens.borderWidth

        Rectangle {
            id: dot
            objectName: "rowDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: entryRow.entry.color
        }
        BaseButton {
            id: textBlock
            objectName: "rowText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: dot.right
            anchors.leftMargin: Tokens.space2_5
            anchors.right: noteButton.left
            anchors.rightMargin: Tokens.space2_5
            padding: 0
            horizontalPadding: 0 // the style's default would take 2 px of the label's room on each side
            hoverEnabled: true
            Accessible.name: entryRow.label
            Accessible.description: secondLine.text
            onClicked: entryRow.day.openNote(entryRow.entry.id)
            // The whole label, whatever the row had to cut, above the note.
            HintToolTip {
                objectName: "rowToolTip"
                text: entryRow.label + "\n" + entryRow.day.noteTooltip(entryRow.note)
                visible: textBlock.hovered
            }
            // Its parts, and the button's accessible description, refer to each other by id, which builds the
            // content with the button instead of deferred: intended.
            // qmllint disable deferred-property-id
            contentItem: Column {
                // Project, " / " and task; when they do not fit, the project is cut first so that the task,
                // which tells two rows of one project apart, stays readable.
                BodyText {
                    id: labelText
                    objectName: "rowLabel"
                    // Whole pixels and a pixel to spare, so that rounding never cuts the task's last letter.
                    readonly property rowLabelWidths widths: labelFit.fit(Math.floor(textBlock.width) - 1,
                                                               Math.ceil(projectMetrics.advanceWidth),
                                                               Math.ceil(separatorMetrics.advanceWidth),
                                                               Math.ceil(taskMetrics.advanceWidth), 30)
                    width: textBlock.width
                    textFormat: Text.PlainText
                    text: projectElided.elidedText + separatorMetrics.text + entryRow.entry.taskName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.weight: Tokens.weightMedium

                    RowLabelFit {
                        id: labelFit
                    }
                    TextMetrics {
                        id: projectMetrics
                        font: labelText.font
                        text: entryRow.entry.projectName
                    }
                    // Apart from the natural width above: a metrics object reports every change as one.
                    TextMetrics {
                        id: projectElided
                        font: labelText.font
                        text: entryRow.entry.projectName
                        elide: Text.ElideRight
                        elideWidth: labelText.widths.project
                    }
                    TextMetrics {
                        id: separatorMetrics
                        font: labelText.font
                        text: " / "
                    }
                    TextMetrics {
                        id: taskMetrics
                        font: labelText.font
                        text: entryRow.entry.taskName
                    }
                }
                SmallText {
                    id: secondLine
                    objectName: "rowSecondLine"
                    width: textBlock.width
                    textFormat: Text.PlainText
                    text: entryRow.entry.hasDescription ? entryRow.entry.description
                                                        : entryRow.entry.needsNote ? "Needs a note" : entryRow.entry.clientName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: !entryRow.entry.hasDescription && entryRow.entry.needsNote ? Tokens.textNeedsNote
                                                                                    : Tokens.textSecondary
                }
            }
            // qmllint enable deferred-property-id
            background: Item {
                FocusRing {
                    shown: textBlock.visualFocus
                    cornerRadius: Tokens.radiusSm
                }
            }
        }
        IconButton {
            id: noteButton
            objectName: "noteButton"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: removeButton.left
            anchors.rightMargin: removeButton.width > 0 ? Tokens.space2_5 : 0
            iconSize: 14
            label: entryRow.day.noteButtonName(entryRow.note)
            iconPath: IconPaths.note
            iconFilled: entryRow.entry.hasDescription
            iconColor: entryRow.entry.hasDescription ? Tokens.textLink
                                                     : entryRow.entry.needsNote ? Tokens.amber500 : Tokens.grey300
            opacity: entryRow.entry.hasDescription || entryRow.entry.needsNote || entryRow.showControls ? 1 : 0
            onClicked: entryRow.day.openNote(entryRow.entry.id)
        }
        IconButton {
            id: removeButton
            objectName: "removeButton"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: hoursControl.left
            anchors.rightMargin: Tokens.space2_5
            width: entryRow.showControls ? implicitWidth : 0
            opacity: entryRow.showControls ? 1 : 0
            iconSize: 14
            label: entryRow.day.removeButtonName(entryRow.entry.projectName, entryRow.entry.taskName)
            iconPath: IconPaths.bin
            iconColor: Tokens.iconQuiet
            hoverIconColor: Tokens.red600
            onClicked: entryRow.day.requestDelete(entryRow.entry.id)
        }
        HoursControl {
            id: hoursControl
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            width: implicitWidth
            value: entryRow.entry.hours
            timerStartedAt: entryRow.entry.timerStartedAt
            now: entryRow.now
            format: entryRow.format
            canStart: entryRow.canStart
            pending: entryRow.entry.pending
            onChange: h => entryRow.day.changeHours(entryRow.entry.id, h)
            onRemove: entryRow.day.requestDelete(entryRow.entry.id)
            onStart: entryRow.day.startTimer(entryRow.entry.id)
            onStop: entryRow.day.stopTimer()
        }
    }
}
