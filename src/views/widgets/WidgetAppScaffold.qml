import QtQuick
import GuestScreen.Widgets

// A page: the body on its background. A desktop window has no system bars, so the bar
// colours are only worked out (for platforms that have them), not applied.
Item {
    id: scaffold

    default property alias body: content.data
    property color backgroundColor: KitStyle.dialogColor
    property var overlayColor: undefined
    property bool withSystemOverlay: false
    readonly property bool darkStatusIcons: withSystemOverlay && KitStyle.isLightColor(overlayColor !== undefined ? overlayColor : backgroundColor)
    readonly property color navigationBarColor: KitStyle.navigationBarColor

    Rectangle {
        objectName: "scaffoldBackground"
        anchors.fill: parent
        color: scaffold.backgroundColor
    }

    Item {
        id: content
        anchors.fill: parent
    }
}
