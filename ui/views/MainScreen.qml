import QtQuick
import Velmora.Style
import Velmora.Views

// The signed-in screen: header with the account menu, week header, day strip and the day view. It loads
// the user's data when it appears and keeps the week fresh while the popover has focus.
Rectangle {
    id: screen

    required property AuthFacade auth
    required property TimeEntriesFacade entries
    required property ProjectsFacade projects
    required property SettingsFacade settings
    required property DayViewModel day
    required property PollController poll
    // The forgotten-timer guard; none where it is not built (some tests).
    property AwayFacade away: null

    property bool menuOpen: false
    property bool awayTimeOpen: false
    property string loadedUserId
    property bool mounted: false
    readonly property string userId: auth.user.id
    readonly property bool windowActive: Window.active

    objectName: "mainScreen"
    color: Tokens.screen

    // When the popover opens, the keyboard starts on the selected day unless an overlay holds it.
    function focusOnOpen() {
        if (!menuOpen && !awayTimeOpen && !day.pickerOpen && !day.noteOpen && !day.confirmOpen)
            dayStrip.focusSelectedDay()
    }

    function loadAll() {
        entries.fetchEntries()
        projects.fetchProjects()
        settings.fetchSettings()
    }

    ShellRules {
        id: rules
    }

    Component.onCompleted: {
        mounted = true
        loadedUserId = userId
        loadAll()
        if (windowActive) {
            poll.focusGained()
            focusOnOpen()
        }
    }
    Component.onDestruction: poll.focusLost()
    onUserIdChanged: {
        if (mounted && rules.reloads(loadedUserId, userId)) {
            loadedUserId = userId
            loadAll()
        }
    }
    onWindowActiveChanged: {
        if (mounted)
            windowActive ? poll.focusGained() : poll.focusLost()
        if (mounted && windowActive)
            focusOnOpen()
    }
    // Once the menu is drawn (or gone), the keyboard goes into it, and back to the avatar.
    // (The lint of Qt 6.4 takes Qt.callLater for a property that may not be a method.)
    // qmllint disable type
    onMenuOpenChanged: Qt.callLater(() => menuOpen ? menuScope.forceActiveFocus() : avatar.forceActiveFocus())
    // qmllint enable type

    Column {
        anchors.fill: parent

        Item {
            id: header
            width: parent.width
            height: 28 + 2 * Tokens.space3 + Tokens.borderWidth

            Text {
                x: Tokens.space4
                anchors.verticalCenter: parent.verticalCenter
                text: "Velmora"
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.textBase
                font.weight: Tokens.weightSemiBold
                color: Tokens.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            BaseButton {
                id: avatar
                objectName: "avatar"
                anchors.right: parent.right
                anchors.rightMargin: Tokens.space4
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                padding: 0
                text: rules.avatar(screen.auth.user.name, screen.auth.user.email)
                Accessible.name: "Account"
                onClicked: {
                    menuPanel.avatarCorner = avatar.mapToItem(menuPanel.parent, avatar.width, avatar.height)
                    screen.menuOpen = !screen.menuOpen
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: avatar.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.textSm
                    font.weight: Tokens.weightMedium
                    color: Tokens.avatarText
                }
                background: Rectangle {
                    radius: width / 2
                    color: Tokens.avatarFill

                    FocusRing {
                        shown: avatar.visualFocus
                        cornerRadius: avatar.width / 2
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

        WeekHeader {
            width: parent.width
            entries: screen.entries
        }
        DayStrip {
            id: dayStrip
            width: parent.width
            entries: screen.entries
            settings: screen.settings
            day: screen.day
        }
        AwayBanner {
            width: parent.width
            away: screen.away
        }
        Item {
            id: content
            width: parent.width
            height: screen.height - y
            clip: true

            readonly property bool loading: rules.loading(screen.entries.isLoading, screen.entries.hasEntries,
                                                          screen.entries.weekAnswered)

            Spinner {
                objectName: "contentSpinner"
                anchors.centerIn: parent
                visible: content.loading
            }
            DayView {
                anchors.fill: parent
                visible: !content.loading
                entries: screen.entries
                projects: screen.projects
                settings: screen.settings
                day: screen.day
            }
        }
    }

    // The account menu, above everything; a click outside it or Escape closes it and does nothing else.
    FocusScope {
        id: menuScope
        objectName: "accountMenu"
        parent: screen.Window.contentItem
        anchors.fill: parent
        visible: screen.menuOpen
        z: 50
        Keys.onEscapePressed: screen.menuOpen = false

        MouseArea {
            objectName: "menuOutside"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onPressed: mouse => mouse.accepted = true
            onClicked: screen.menuOpen = false
            onWheel: wheel => wheel.accepted = true
        }
        ShadowFrame {
            anchors.fill: menuPanel
            shadow: Tokens.menuShadow
        }
        Rectangle {
            id: menuPanel
            objectName: "menuPanel"
            // Placed from the avatar each time the menu opens.
            property point avatarCorner
            x: avatarCorner.x - width
            y: avatarCorner.y + Tokens.space2
            width: 192
            height: menuColumn.height + 2 * Tokens.space1
            radius: Tokens.radiusMd
            color: Tokens.raised
            border.width: Tokens.borderWidth
            border.color: Tokens.border

            MouseArea {
                anchors.fill: parent
            }
            Column {
                id: menuColumn
                y: Tokens.space1
                width: parent.width

                Item {
                    width: parent.width
                    height: userColumn.height + 2 * Tokens.space2 + Tokens.borderWidth
                    Column {
                        id: userColumn
                        x: Tokens.space3
                        y: Tokens.space2
                        width: parent.width - 2 * Tokens.space3
                        BodyText {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: screen.auth.user.name
                            elide: Text.ElideRight
                            font.weight: Tokens.weightMedium
                        }
                        SmallText {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: screen.auth.user.email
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
                MenuItemButton {
                    objectName: "menuRefresh"
                    text: "Refresh"
                    iconPath: IconPaths.refresh
                    textColor: Tokens.textStrong
                    onClicked: {
                        screen.menuOpen = false
                        screen.loadAll()
                    }
                }
                MenuItemButton {
                    objectName: "menuAwayTime"
                    visible: !!screen.away
                    text: "Away time…"
                    iconPath: IconPaths.clock
                    textColor: Tokens.textStrong
                    onClicked: {
                        screen.menuOpen = false
                        screen.awayTimeOpen = true
                    }
                }
                MenuItemButton {
                    objectName: "menuSignOut"
                    text: "Sign out"
                    iconPath: IconPaths.signOut
                    textColor: Tokens.textError
                    onClicked: {
                        screen.menuOpen = false
                        screen.auth.logout()
                    }
                }
            }
        }
    }

    AwayTimeDialog {
        parent: screen.Window.contentItem
        away: screen.away
        open: screen.awayTimeOpen && !!screen.away
        onClose: {
            screen.awayTimeOpen = false
            avatar.forceActiveFocus()
        }
    }
}
