import QtQuick
import GuestScreen.Widgets

// A tile: the title at the top left (wrapping in full unless absurdly long), the value (the
// child) at the bottom right.
Rectangle {
    id: tile

    property string title
    property int titleLines: 1
    property color background
    property color textColor
    default property alias value: valueSlot.data
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor

    radius: 10
    color: background

    OrderText {
        objectName: "orderTileTitle"
        x: 15 * tile.sw
        y: 10 * tile.sh
        width: parent.width - 30 * tile.sw
        text: tile.title
        styleKey: "small"
        color: tile.textColor
        wrapMode: Text.Wrap
        maximumLineCount: tile.titleLines
        elide: Text.ElideRight
    }

    Item {
        id: valueSlot
        anchors.right: parent.right
        anchors.rightMargin: 15 * tile.sw
        anchors.bottom: parent.bottom
        width: childrenRect.width
        height: childrenRect.height
    }
}
