import QtQuick
import GuestScreen.Widgets

// A dish without a usable picture: the dish drawing, fitted to the width.
Item {
    id: placeholder
    objectName: "widgetDishPlaceholder"

    Image {
        anchors.fill: parent
        anchors.margins: Math.min(parent.width, parent.height) * 0.12
        source: KitAssets.url("assets/images/dish_stub.svg")
        sourceSize.width: Math.max(1, Math.round(width))
        sourceSize.height: Math.max(1, Math.round(height))
        fillMode: Image.PreserveAspectFit
        asynchronous: false
    }
}
