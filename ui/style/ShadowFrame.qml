import QtQuick

// A soft shadow under a panel: fill the panel's rectangle with it and put the panel above.
BorderImage {
    property var shadow: Tokens.menuShadow

    anchors.margins: -shadow.margin
    source: "image://velmora-shadow/" + shadow.radius + "/" + shadow.margin + "/" + shadow.slice + "/" + shadow.layers
    border.left: shadow.slice
    border.right: shadow.slice
    border.top: shadow.slice
    border.bottom: shadow.slice
    smooth: false
    Accessible.ignored: true
}
