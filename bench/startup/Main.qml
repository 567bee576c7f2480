import QtQuick

Window {
    // The screen's size as well as full-screen, as the guest screen places its window: without
    // a window manager (Xvfb) a full-screen request alone leaves the window without a size,
    // never shown, so no frame would come.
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
