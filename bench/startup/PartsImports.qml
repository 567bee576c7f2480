import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order
import GuestScreen.Service
import GuestScreen.Debug
import GuestScreen.Promo
import GuestScreen.Home

// Every QML module of the screens imported, nothing of them made: what the imports cost.
Window {
    x: 0
    y: 0
    width: Screen.width
    height: Screen.height
    visible: true
    visibility: Window.FullScreen
    color: "white"
    title: "Imports"

    Text {
        anchors.centerIn: parent
        font.pixelSize: 48
        text: "Добро пожаловать"
    }
}
