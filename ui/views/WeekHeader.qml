import QtQuick
import Velmora.Style
import Velmora.Views

// Names the selected week and moves it back, forth or to the present week.
Rectangle {
    id: header

    required property TimeEntriesFacade entries

    objectName: "weekHeader"
    implicitHeight: 32 + 2 * Tokens.space2 + Tokens.borderWidth
    color: "transparent"

    ShellRules {
        id: rules
    }

    IconButton {
        objectName: "previousWeek"
        anchors.left: parent.left
        anchors.leftMargin: Tokens.space4
        anchors.verticalCenter: parent.verticalCenter
        boxSize: 32
        cornerRadius: Tokens.radiusMd
        label: "Previous week"
        iconPath: IconPaths.chevronLeft
        iconColor: Tokens.weekArrow
        onClicked: header.entries.prevWeek()
    }
    Row {
        anchors.centerIn: parent
        spacing: Tokens.space2

        Text {
            objectName: "weekLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: rules.week(header.entries.selectedWeekStart)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.textBase
            font.weight: Tokens.weightMedium
            color: Tokens.textPrimary
        }
        BaseButton {
            id: today
            objectName: "todayButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Today"
            // The padding lies inside the 1 px border.
            topPadding: Tokens.space1 + Tokens.borderWidth
            bottomPadding: Tokens.space1 + Tokens.borderWidth
            leftPadding: Tokens.space2 + Tokens.borderWidth
            rightPadding: Tokens.space2 + Tokens.borderWidth
            Accessible.name: text
            onClicked: header.entries.goToToday()
            contentItem: SmallText {
                text: today.text
                font.weight: Tokens.weightMedium
                color: Tokens.textStrong
            }
            background: Rectangle {
                radius: Tokens.radiusMd
                color: today.hovered ? Tokens.hoverButton : "transparent"
                border.width: Tokens.borderWidth
                border.color: Tokens.borderStrong

                FocusRing {
                    shown: today.visualFocus
                    cornerRadius: Tokens.radiusMd
                }
            }
        }
    }
    IconButton {
        objectName: "nextWeek"
        anchors.right: parent.right
        anchors.rightMargin: Tokens.space4
        anchors.verticalCenter: parent.verticalCenter
        boxSize: 32
        cornerRadius: Tokens.radiusMd
        label: "Next week"
        iconPath: IconPaths.chevronRight
        iconColor: Tokens.weekArrow
        onClicked: header.entries.nextWeek()
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: Tokens.borderWidth
        color: Tokens.border
    }
}
