import QtQuick

// The upload icon in a white rounded frame.
Rectangle {
    id: button
    signal clicked
    width: 48
    height: 48
    radius: 8
    color: "transparent"
    border.color: "white"
    border.width: 2

    Text {
        anchors.centerIn: parent
        text: "\u2191"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 26
    }
    TapHandler {
        onTapped: button.clicked()
    }
}
