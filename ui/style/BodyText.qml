import QtQuick

// Text at the body size on its fixed line, in the primary text colour unless told otherwise.
Text {
    font.family: Tokens.fontFamily
    font.pixelSize: Tokens.textBase
    lineHeight: Tokens.lineBase
    lineHeightMode: Text.FixedHeight
    color: Tokens.textPrimary
}
