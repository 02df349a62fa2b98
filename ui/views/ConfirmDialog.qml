import QtQuick
import Velmora.Style

// Asks a yes-or-no question; the focus starts on "Cancel", so Enter right away cancels.
DialogFrame {
    id: dialog

    property string title
    property string message
    property string confirmLabel
    signal confirm
    signal close

    objectName: "confirmDialog"
    onOutsideClicked: close()
    onOpenChanged: if (open) cancelButton.forceActiveFocus()
    onEscapePressed: close()

    Column {
        width: parent.width
        Accessible.role: Accessible.AlertMessage
        Accessible.name: dialog.title
        Accessible.description: dialog.message

        SmallText {
            width: parent.width
            textFormat: Text.PlainText
            text: dialog.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.weight: Tokens.weightMedium
        }
        Item {
            width: 1
            height: Tokens.space1
        }
        BodyText {
            objectName: "confirmMessage"
            width: parent.width
            textFormat: Text.PlainText
            text: dialog.message
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: Tokens.space3
        }
        Row {
            anchors.right: parent.right
            spacing: Tokens.space2

            DialogButton {
                id: cancelButton
                objectName: "confirmCancel"
                text: "Cancel"
                ringColor: Tokens.blue500
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: "confirmButton"
                text: dialog.confirmLabel
                strong: true
                textColor: Tokens.white
                fill: Tokens.red600
                hoverFill: Tokens.red700
                ringColor: Tokens.red500
                onClicked: {
                    dialog.confirm()
                    dialog.close()
                }
            }
        }
    }
}
