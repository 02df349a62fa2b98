import QtQuick
import Velmora.Style
import Velmora.Views

// The popover's root: checks the session once, then shows a spinner, the sign-in screen or the main
// screen.
Rectangle {
    id: root

    required property AuthFacade auth
    required property TimeEntriesFacade entries
    required property ProjectsFacade projects
    required property SettingsFacade settings
    required property DayViewModel day
    required property PollController poll
    property DesktopPreferences preferences: null
    property AwayFacade away: null

    // Whether the session check started here is still under way (as opposed to a sign-in).
    property bool checking: true
    readonly property bool authLoading: auth.isLoading
    readonly property bool hasUser: auth.user.id !== ""
    readonly property int screen: rules.screen(checking, auth.isAuthenticated, hasUser)

    objectName: "appRoot"
    color: Tokens.page

    ShellRules {
        id: rules
    }
    Binding {
        target: Tokens
        property: "dark"
        value: root.preferences ? root.preferences.prefersDark : false
    }
    Binding {
        target: Tokens
        property: "reducedMotion"
        value: root.preferences ? root.preferences.reducedMotion : false
    }

    Component.onCompleted: {
        auth.checkAuth()
        if (!auth.isLoading)
            checking = false
    }
    onAuthLoadingChanged: if (!authLoading) checking = false
    Connections {
        target: root.auth
        ignoreUnknownSignals: true
        function onCheckAuthFinished() {
            root.checking = false
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.screen === ShellRules.MainScreen ? mainScreen
                       : root.screen === ShellRules.SignInScreen ? signInScreen : spinnerScreen
    }

    PopoverBorder {
        parent: root.Window.contentItem
    }

    // The components below use this file's ids. The lint takes them for unqualified, as the components
    // could be created elsewhere; binding them to this file (pragma ComponentBehavior: Bound) would
    // say they are not, but the Loader of Qt 6.4 refuses to create bound components.
    // qmllint disable unqualified
    Component {
        id: spinnerScreen
        Rectangle {
            objectName: "startupSpinner"
            color: Tokens.screen
            Spinner {
                anchors.centerIn: parent
            }
        }
    }
    Component {
        id: signInScreen
        SignInScreen {
            auth: root.auth
        }
    }
    Component {
        id: mainScreen
        MainScreen {
            auth: root.auth
            entries: root.entries
            projects: root.projects
            settings: root.settings
            day: root.day
            poll: root.poll
            away: root.away
        }
    }
    // qmllint enable unqualified
}
