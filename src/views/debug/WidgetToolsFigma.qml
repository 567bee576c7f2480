import QtQuick
import GuestScreen.Debug

// Wraps the whole app. With the design overlay on: the app in a 390-pixel column, the mock-up
// picture (430 pixels wide, at the chosen alpha and top offset) over it letting every input
// through, and the red control panel below. The picture and the panel (with their Qt Quick
// Controls) are made only while the overlay is on.
Item {
    id: tools
    objectName: "widgetToolsFigma"
    default property alias content: appBox.data
    readonly property WidgetToolsFigmaModel toolsModel: overlay.item ? overlay.item.toolsModel : null
    readonly property Item appHolder: appBox
    readonly property bool overlayOn: ToolsFigma.enabled && overlay.status === Loader.Ready
    readonly property bool panelShown: overlayOn && toolsModel.panelShown

    Item {
        id: area
        objectName: "figmaArea"
        width: parent.width
        height: tools.panelShown ? parent.height - overlay.item.panelHeight : parent.height
        clip: tools.overlayOn

        Item {
            id: appBox
            objectName: "figmaAppHolder"
            width: tools.overlayOn ? 390 : parent.width
            height: parent.height
            x: tools.overlayOn ? (parent.width - width) / 2 : 0
        }
    }

    // Above the app: the picture over the app's area and the panel below it.
    Loader {
        id: overlay
        objectName: "figmaOverlayPlace"
        anchors.fill: parent
        active: ToolsFigma.enabled
        source: "WidgetToolsFigmaPanel.qml"
        onLoaded: item.area = area
    }
}
