import QtQuick
import QtQuick.Controls.Basic
import Velmora.Style
import Velmora.Views

// Shown while nobody is signed in: one button that signs in with Google through the browser.
Rectangle {
    id: screen

    required property AuthFacade auth
    readonly property bool waiting: auth.isLoading

    objectName: "signInScreen"
    color: Tokens.screen

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 2 * Tokens.space8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Velmora"
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textXl
            font.weight: Tokens.weightSemiBold
            lineHeight: Tokens.lineXl
            lineHeightMode: Text.FixedHeight
            color: Tokens.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item {
            width: 1
            height: Tokens.space1
        }
        BodyText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Time tracking for Corvanta"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Tokens.textSecondary
        }
        Item {
            width: 1
            height: Tokens.space6
        }
        Rectangle {
            objectName: "signInError"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.auth.error !== ""
            width: Math.min(column.width, 320)
            height: errorText.implicitHeight + 2 * Tokens.space3
            radius: Tokens.radius
            color: Tokens.errorFill

            SmallText {
                id: errorText
                anchors.fill: parent
                anchors.margins: Tokens.space3
                textFormat: Text.PlainText
                text: screen.auth.error
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                wrapMode: Text.Wrap
                color: Tokens.textError
            }
        }
        Item {
            width: 1
            height: Tokens.space4
            visible: screen.auth.error !== ""
        }
        Button {
            id: button
            objectName: "signInButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(column.width, 280)
            enabled: !screen.waiting
            opacity: enabled ? 1 : Tokens.disabledSignInOpacity
            leftPadding: Tokens.space4
            rightPadding: Tokens.space4
            // The padding lies inside the 1 px border.
            topPadding: Tokens.space3 + Tokens.borderWidth
            bottomPadding: Tokens.space3 + Tokens.borderWidth
            text: screen.waiting ? "Waiting for the browser…" : "Sign in with Google"
            Accessible.name: text
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: screen.auth.login()

            contentItem: Item {
                implicitHeight: Tokens.lineBase
                Row {
                    anchors.centerIn: parent
                    spacing: Tokens.space3

                    GoogleMark {
                        objectName: "googleMark"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 20
                        visible: !screen.waiting
                    }
                    BodyText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: button.text
                        font.weight: Tokens.weightMedium
                    }
                }
            }
            background: Rectangle {
                radius: Tokens.radius
                color: button.hovered && button.enabled ? Tokens.hoverRow : Tokens.raised
                border.width: Tokens.borderWidth
                border.color: Tokens.border

                FocusRing {
                    shown: button.visualFocus
                    cornerRadius: Tokens.radius
                }
            }
            HoverHandler {
                cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
        Item {
            width: 1
            height: Tokens.space4
        }
        SmallText {
            objectName: "signInStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.waiting ? "Complete sign-in in your browser" : "Ready"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Tokens.textFaint
        }
        // While the browser has not come back, the user may give up and start again at once.
        Item {
            width: 1
            height: Tokens.space3
            visible: screen.waiting
        }
        DialogButton {
            objectName: "signInCancel"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.waiting
            text: "Cancel"
            ringColor: Tokens.blue500
            onClicked: screen.auth.cancelLogin()
        }
    }
}
