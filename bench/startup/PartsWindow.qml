import QtQuick

// The minimal program's window, in the program that measures the start's steps.
Window {
    x: 0
    y: 0
    width: Screen.width
    height: Screen.height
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
