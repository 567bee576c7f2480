import QtQuick
import GuestScreen.Widgets

// A line across the full width (or height, when vertical) with a margin around it.
Item {
    id: divider

    property real margin: 0
    // Optional: the design's divider colour and size are used when these are not set.
    property var color: undefined
    property var thickness: undefined
    property bool isVertical: false
    property bool isDark: false

    readonly property real lineThickness: thickness !== undefined ? thickness : KitStyle.dividerThickness
    readonly property color lineColor: color !== undefined ? color : (isDark ? KitStyle.dividerDarkColor : KitStyle.dividerColor)

    implicitWidth: isVertical ? lineThickness + 2 * margin : 0
    implicitHeight: isVertical ? 0 : lineThickness + 2 * margin

    Rectangle {
        objectName: "dividerLine"
        anchors.fill: parent
        anchors.margins: divider.margin
        color: divider.lineColor
    }
}
