import QtQuick
import QtQuick.Controls
import GuestScreen.Debug

// The design overlay's picture and control panel, made by WidgetToolsFigma while the overlay
// is on: the picture clipped to the app's area, the button that shows the panel again, and
// the panel (red) below the area.
Item {
    id: tools
    objectName: "figmaOverlay"
    // The app's area of the wrapper: the picture lies over it.
    property Item area: null
    readonly property WidgetToolsFigmaModel toolsModel: toolsModel
    readonly property real panelHeight: panel.height

    WidgetToolsFigmaModel {
        id: toolsModel
    }

    Item {
        width: tools.area ? tools.area.width : 0
        height: tools.area ? tools.area.height : 0
        clip: true

        FigmaPicture {
            objectName: "figmaPicture"
            visible: ToolsFigma.hasImage
            revision: toolsModel.revision
            width: 430
            height: pictureHeight
            x: (tools.width - width) / 2
            y: toolsModel.topOffset
            opacity: toolsModel.alpha
            enabled: false
        }

        Rectangle {
            objectName: "figmaShowPanel"
            visible: !toolsModel.panelShown
            x: 10
            y: parent.height - height - 10
            width: 32
            height: 32
            radius: 16
            color: "red"
            Text {
                anchors.centerIn: parent
                text: "\u2191"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
            }
            TapHandler {
                onTapped: toolsModel.panelShown = true
            }
        }
    }

    Rectangle {
        id: panel
        objectName: "figmaPanel"
        visible: toolsModel.panelShown
        y: tools.area ? tools.area.height : 0
        width: parent.width
        height: panelColumn.implicitHeight
        color: "red"
        onHeightChanged: toolsModel.panelHeight = height

        Column {
            id: panelColumn
            width: parent.width
            BusyIndicator {
                visible: ToolsFigma.loading
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 60
            }
            Text {
                objectName: "figmaError"
                visible: !ToolsFigma.loading && !ToolsFigma.hasImage
                width: parent.width
                padding: 8
                wrapMode: Text.Wrap
                text: ToolsFigma.errorText
                textFormat: Text.PlainText
                color: "white"
            }
            Column {
                width: parent.width
                opacity: !ToolsFigma.loading && ToolsFigma.hasImage ? 1 : 0
                enabled: opacity > 0
                Item {
                    width: parent.width
                    height: 32
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        text: "\u2193"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 24
                        TapHandler {
                            onTapped: toolsModel.panelShown = false
                        }
                    }
                }
                Row {
                    x: 8
                    spacing: 6
                    Text {
                        text: "top offset"
                        textFormat: Text.PlainText
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Button {
                        objectName: "figmaMinus"
                        text: "\u2212"
                        onPressed: toolsModel.pressStart(-1)
                        onReleased: toolsModel.pressEnd()
                        onCanceled: toolsModel.pressEnd()
                    }
                    Slider {
                        from: -2000
                        to: 4000
                        value: toolsModel.topOffset
                        width: Math.max(100, tools.width - 300)
                        onMoved: toolsModel.topOffset = value
                    }
                    Button {
                        objectName: "figmaPlus"
                        text: "+"
                        onPressed: toolsModel.pressStart(1)
                        onReleased: toolsModel.pressEnd()
                        onCanceled: toolsModel.pressEnd()
                    }
                }
                Row {
                    x: 8
                    spacing: 6
                    Text {
                        text: "alpha " + toolsModel.alphaText
                        textFormat: Text.PlainText
                        color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Slider {
                        from: 0
                        to: 1
                        stepSize: 0.01
                        value: toolsModel.alpha
                        width: Math.max(100, tools.width - 200)
                        onMoved: toolsModel.alpha = value
                    }
                }
                Item {
                    width: 1
                    height: 30
                }
            }
        }
    }
}
