import QtQuick
import GuestScreen.Widgets

// The full-window progress overlay shown while any request asks for it (one overlay for any
// number of overlapping requests): the design's overlay tone with the progress indicator in
// the middle. It sits above every dialog and swallows input; Escape is the back action.
Rectangle {
    id: overlay
    objectName: "progressOverlay"

    readonly property bool shown: ToolsProgressIndicator.shown

    anchors.fill: parent
    color: KitStyle.progressOverlayColor
    opacity: shown ? 1 : 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation {
            duration: 500
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: overlay.shown
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    WidgetAppProgressIndicator {
        objectName: "progressIndicator"
        anchors.centerIn: parent
    }
}
