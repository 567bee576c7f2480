import QtQuick
import GuestScreen.Home

// The home screen alone in a window: the start without the root's navigator and overlays.
Window {
    x: 0
    y: 0
    width: Screen.width
    height: Screen.height
    visible: true
    visibility: Window.FullScreen
    title: "Home"

    ScreenHome {
        anchors.fill: parent
    }
}
