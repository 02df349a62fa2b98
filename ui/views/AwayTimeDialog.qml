import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style
import Velmora.Views

// "Away time…": whether to ask about time away from a running timer, and after how many minutes.
DialogFrame {
    id: dialog

    property AwayFacade away: null
    signal close

    objectName: "awayTimeDialog"
    onOutsideClicked: close()
    onEscapePressed: close()
    onOpenChanged: if (open) enabledSwitch.forceActiveFocus()

    Column {
        width: parent.width
        spacing: Tokens.space3

        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: "Away time"
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textSm
            font.weight: Tokens.weightMedium
            color: Tokens.textSecondary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        CheckBox {
            id: enabledSwitch
            objectName: "awayEnabled"
            width: parent.width
            text: "Ask about time away while a timer runs"
            checked: dialog.away ? dialog.away.enabled : false
            Accessible.name: text
            onToggled: dialog.away.enabled = checked
            contentItem: Text {
                leftPadding: enabledSwitch.indicator.width + enabledSwitch.spacing
                text: enabledSwitch.text
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                color: Tokens.textPrimary
                verticalAlignment: Text.AlignVCenter
            }
        }
        Row {
            spacing: Tokens.space2
            enabled: enabledSwitch.checked

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "After"
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                color: Tokens.textPrimary
            }
            SpinBox {
                id: minutes
                objectName: "awayMinutes"
                from: dialog.away ? dialog.away.minThresholdMinutes : 1
                to: dialog.away ? dialog.away.maxThresholdMinutes : 240
                value: dialog.away ? dialog.away.thresholdMinutes : 10
                editable: true
                Accessible.name: "Minutes away before asking"
                onValueModified: dialog.away.thresholdMinutes = value
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "minutes away"
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                color: Tokens.textPrimary
            }
        }
        DialogButton {
            objectName: "awayDone"
            anchors.right: parent.right
            text: "Done"
            strong: true
            textColor: Tokens.white
            fill: Tokens.blue600
            hoverFill: Tokens.blue500
            onClicked: dialog.close()
        }
    }
}
