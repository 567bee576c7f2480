import QtQuick
import GuestScreen.Debug

// The debug data tree: item headers, simple values, and lists that a tap opens and closes.
ListView {
    id: tree
    objectName: "widgetDebugData"
    property var payload: null
    property real titleSize: 20
    property real valueSize: 16
    property alias search: dataModel.search
    readonly property DebugDataModel treeModel: dataModel

    onPayloadChanged: dataModel.setPayloadMap(payload ? payload : ({}))
    Component.onCompleted: dataModel.setPayloadMap(payload ? payload : ({}))

    DebugDataModel {
        id: dataModel
    }

    clip: true
    model: dataModel
    boundsBehavior: Flickable.StopAtBounds

    delegate: Item {
        id: row
        required property int index
        required property string kind
        required property string text
        required property int depth
        required property bool expanded
        required property string match
        required property var highlights
        required property bool gapAbove

        width: tree.width
        height: (gapAbove ? 20 : 0) + box.height + (kind === "header" ? 6 : 0)

        Rectangle {
            id: box
            objectName: "debugRow_" + row.kind
            y: row.gapAbove ? 20 : 0
            x: row.depth * 8
            width: row.kind === "header" ? label.implicitWidth + 8 : tree.width - x
            height: label.implicitHeight + (row.kind === "header" ? 8 : 0)
            radius: row.kind === "header" ? 4 : 0
            color: row.match === "child" ? Qt.rgba(1, 0, 0, 0.3) : "transparent"
            border.width: row.depth > 0 ? 2 : 0
            border.color: Qt.rgba(1, 1, 1, 0.12)

            HighlightedText {
                id: label
                objectName: "debugRowText"
                x: row.kind === "header" ? 4 : 1
                y: row.kind === "header" ? 4 : 0
                width: row.kind === "header" ? Math.min(implicitWidth, tree.width - 8) : box.width - 2
                text: row.text
                highlights: row.match === "name" ? row.highlights : []
                font.pixelSize: row.kind === "header" ? tree.titleSize : tree.valueSize
                color: row.kind === "list" ? Qt.rgba(1, 1, 0, 0.8)
                     : row.kind === "simple" ? Qt.rgba(1, 1, 1, 0.54)
                     : row.match === "child" ? Qt.rgba(1, 0, 0, 0.8) : "white"
            }
            TapHandler {
                enabled: row.kind === "list"
                onTapped: dataModel.toggle(row.index)
            }
        }
    }
}
