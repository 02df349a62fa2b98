import QtQuick
import Velmora.Style
import Velmora.Views

// Above the day list while the person is asked what to do with time away from a running timer. Read out
// as an alert; its three answers are ordinary buttons in the Tab order.
Rectangle {
    id: banner

    // The guard's facade; none: nothing is shown.
    property AwayFacade away: null
    readonly property bool shown: !!away && away.shown

    objectName: "awayBanner"
    visible: shown
    height: shown ? column.height + 2 * Tokens.space3 + Tokens.borderWidth : 0
    color: Tokens.runningTimeFill
    Accessible.role: Accessible.AlertMessage
    Accessible.name: shown ? away.text : ""

    Column {
        id: column
        x: Tokens.space4
        y: Tokens.space3
        width: parent.width - 2 * Tokens.space4
        spacing: Tokens.space2

        SmallText {
            objectName: "awayText"
            width: parent.width
            textFormat: Text.PlainText
            text: banner.shown ? banner.away.text : ""
            wrapMode: Text.Wrap
            color: Tokens.textPrimary
        }
        Flow {
            width: parent.width
            spacing: Tokens.space2

            DialogButton {
                objectName: "awayKeep"
                text: "Keep"
                enabled: banner.shown && !banner.away.answering
                textColor: Tokens.textStrong
                fill: Tokens.raised
                onClicked: banner.away.keep()
            }
            DialogButton {
                objectName: "awayDiscard"
                text: "Discard the away time"
                enabled: banner.shown && !banner.away.answering
                textColor: Tokens.textStrong
                fill: Tokens.raised
                onClicked: banner.away.discard()
            }
            DialogButton {
                objectName: "awayStop"
                text: banner.shown ? banner.away.stopLabel : ""
                enabled: banner.shown && !banner.away.answering
                textColor: Tokens.textRunning
                fill: Tokens.raised
                onClicked: banner.away.stopAtLeave()
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: Tokens.borderWidth
        color: Tokens.border
    }
}
