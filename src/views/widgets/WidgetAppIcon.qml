import QtQuick
import GuestScreen.Widgets

// An SVG asset `size` wide, tinted with `color` or the variant's icon colour; a tap reports
// `tapped`.
Item {
    id: icon

    property string asset
    property real size: 24
    property var color: undefined
    readonly property color tint: color !== undefined ? color : KitStyle.iconColor
    readonly property int status: picture.status

    signal tapped

    implicitWidth: size
    implicitHeight: size

    WidgetSvgImage {
        id: picture
        anchors.fill: parent
        asset: icon.asset
        color: icon.tint
    }

    MouseArea {
        anchors.fill: parent
        onClicked: icon.tapped()
    }
}
