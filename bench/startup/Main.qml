import QtQuick

Window {
    visible: true
    visibility: Window.FullScreen
    color: "white"
    title: "Minimal"

    Text {
        anchors.centerIn: parent
        font.pixelSize: 48
        text: "Добро пожаловать"
    }
}
