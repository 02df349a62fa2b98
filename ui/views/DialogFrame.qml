import QtQuick
import Velmora.Style

// Dims the whole popover and centres a panel with the dialog shadow; a click on the dimmed layer
// outside the panel closes the dialog. Tab goes round the panel's controls only; Escape asks to close.
FocusScope {
    id: frame

    property bool open: false
    default property alias content: panelContent.data
    readonly property alias panel: panel
    signal outsideClicked
    signal escapePressed

    function moveFocus(forward) {
        trap.move(forward)
    }

    anchors.fill: parent
    visible: open
    z: 100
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
        frame.escapePressed()
    }

    FocusTrap {
        id: trap
        scope: panel
        active: frame.open
    }

    Rectangle {
        anchors.fill: parent
        color: Tokens.backdrop
    }
    // Nothing under the layer reacts to the pointer, hovering included.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: frame.outsideClicked()
        onWheel: wheel => wheel.accepted = true
    }
    ShadowFrame {
        anchors.fill: panel
        shadow: Tokens.dialogShadow
    }
    Rectangle {
        id: panel
        objectName: "dialogPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Tokens.space6
        height: panelContent.childrenRect.height + 2 * Tokens.space4
        radius: Tokens.radiusXl
        color: Tokens.raised

        // Swallow clicks on the panel so they do not reach the dimmed layer.
        MouseArea {
            anchors.fill: parent
        }
        Item {
            id: panelContent
            anchors.fill: parent
            anchors.margins: Tokens.space4
        }
    }
}
