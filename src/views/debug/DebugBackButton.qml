import QtQuick
import GuestScreen.Debug

// A round back button (a white arrow) that pops the screen.
Rectangle {
    id: button
    objectName: "debugBack"
    signal clicked
    width: 48
    height: 48
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.12)

    Text {
        anchors.centerIn: parent
        text: "\u2190"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
    }
    TapHandler {
        onTapped: {
            button.clicked()
            PlumeDebug.back()
        }
    }
}
