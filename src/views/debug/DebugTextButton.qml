import QtQuick

// A text button of the debug screen: red text size 18.
Text {
    id: button
    signal clicked
    textFormat: Text.PlainText
    color: "red"
    font.family: "Roboto"
    font.pixelSize: 18
    topPadding: 8
    bottomPadding: 8
    TapHandler {
        onTapped: button.clicked()
    }
}
