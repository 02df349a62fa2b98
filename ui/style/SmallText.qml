import QtQuick

// Text at the small size on its fixed line, in the secondary text colour unless told otherwise.
Text {
    font.family: Tokens.fontFamily
    font.pixelSize: Tokens.textSm
    lineHeight: Tokens.lineSm
    lineHeightMode: Text.FixedHeight
    color: Tokens.textSecondary
}
