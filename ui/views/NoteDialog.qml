import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style
import Velmora.Views

// Edits a row's note, or asks for the note of a timer about to start.
DialogFrame {
    id: dialog

    property string title
    property var value: null
    property bool required: false
    signal save(var note)
    signal close

    // The note the field was last filled with; a store change that re-sends the same note keeps the text.
    property string shownValue

    objectName: "noteDialog"
    onOutsideClicked: close()
    onEscapePressed: close()
    onOpenChanged: reset()
    onValueChanged: {
        if (open && rules.followsValue(shownValue, valueText(), field.text)) {
            shownValue = valueText()
            field.text = shownValue
        }
    }

    function valueText() {
        return value === null || value === undefined ? "" : String(value)
    }
    function reset() {
        if (!open)
            return
        field.height = field.fourLines
        shownValue = valueText()
        field.text = shownValue
        Qt.callLater(focusField)
    }
    function focusField() {
        if (!open)
            return
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }
    function trySave() {
        const outcome = rules.save(field.text, dialog.value, dialog.required)
        if (!outcome.close)
            return
        if (outcome.save)
            dialog.save(outcome.note)
        dialog.close()
    }

    NoteRules {
        id: rules
    }

    Column {
        width: parent.width
        spacing: Tokens.space2

        SmallText {
            width: parent.width
            textFormat: Text.PlainText
            text: dialog.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.weight: Tokens.weightMedium
        }

        TextArea {
            id: field
            objectName: "noteField"
            readonly property real fourLines: 4 * Tokens.lineBase + 2 * Tokens.space2 + 2 * Tokens.borderWidth
            width: parent.width
            height: fourLines
            padding: Tokens.space2
            wrapMode: TextEdit.Wrap
            placeholderText: "What did you work on?"
            placeholderTextColor: Tokens.placeholder
            color: Tokens.textPrimary
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textBase
            selectByMouse: true
            Accessible.name: dialog.title
            background: Rectangle {
                radius: Tokens.radiusMd
                color: Tokens.screen
                border.width: Tokens.borderWidth
                border.color: Tokens.fieldBorder

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -Tokens.focusRing
                    radius: Tokens.radiusMd + Tokens.focusRing
                    color: "transparent"
                    border.width: Tokens.focusRing
                    border.color: Tokens.blue500
                    visible: field.activeFocus
                }
            }
            // The user may make the field taller or shorter by dragging its bottom-right corner.
            MouseArea {
                objectName: "noteResize"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: Tokens.space3
                height: Tokens.space3
                cursorShape: Qt.SizeVerCursor
                property real startY
                property real startHeight
                onPressed: mouse => {
                    startY = mapToItem(null, mouse.x, mouse.y).y
                    startHeight = field.height
                }
                onPositionChanged: mouse => {
                    const y = mapToItem(null, mouse.x, mouse.y).y
                    field.height = Math.max(Tokens.lineBase + 2 * Tokens.space2, startHeight + y - startY)
                }
            }
            onTextChanged: {
                if (length > rules.maxLength) {
                    const caret = Math.min(cursorPosition, rules.maxLength)
                    text = rules.clamp(text)
                    cursorPosition = Math.min(caret, length)
                }
            }
            // Tab leaves the field for the dialog's buttons instead of typing a tab character.
            Keys.onTabPressed: event => {
                event.accepted = true
                dialog.moveFocus(true)
            }
            Keys.onBacktabPressed: event => {
                event.accepted = true
                dialog.moveFocus(false)
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    dialog.close()
                } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                           && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                    event.accepted = true
                    dialog.trySave()
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(hint.implicitHeight, buttons.height)

            SmallText {
                id: hint
                objectName: "noteHint"
                anchors.left: parent.left
                anchors.right: buttons.left
                anchors.rightMargin: Tokens.space2
                anchors.verticalCenter: parent.verticalCenter
                text: rules.hint(dialog.required, field.text)
                elide: Text.ElideRight
            }
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: Tokens.space2

                DialogButton {
                    objectName: "noteCancel"
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                DialogButton {
                    objectName: "noteSave"
                    text: "Save"
                    strong: true
                    textColor: Tokens.white
                    fill: Tokens.blue600
                    hoverFill: Tokens.blue600
                    enabled: rules.canSave(dialog.required, field.text)
                    opacity: enabled ? 1 : Tokens.disabledSaveOpacity
                    onClicked: dialog.trySave()
                }
            }
        }
    }
}
