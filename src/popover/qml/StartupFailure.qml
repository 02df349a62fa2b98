import QtQuick

// Shown in place of the UI when it could not be started.
Text {
    required property string message

    anchors.fill: parent
    padding: 24
    color: "#991b1b"
    font.pixelSize: 13
    // Lines break between words; only a word too long for a line is broken inside.
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    textFormat: Text.PlainText
    text: "Velmora failed to start.\n\n" + message
}
