import QtQuick

// Stands in for the UI until the views are mounted here.
Rectangle {
    color: "white"

    Text {
        anchors.centerIn: parent
        text: "Velmora"
        font.pixelSize: 20
        color: "#292524"
    }
}
