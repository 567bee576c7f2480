import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import GuestScreen.Debug

// The log viewer: the lines of this session and of the log file, newest first; the tag chips
// (tap: include, long press: exclude), the search, copy and save. Only the lines on screen
// are drawn.
Rectangle {
    id: screen
    objectName: "screenLogs"
    property var filters: []
    readonly property ScreenLogsModel logsModel: logsModel

    color: "black"

    ScreenLogsModel {
        id: logsModel
        filters: screen.filters
    }
    Component.onCompleted: logsModel.load()

    FileDialog {
        id: saveDialog
        title: "Please select an output file:"
        fileMode: FileDialog.SaveFile
        onAccepted: logsModel.saveTo(selectedFile)
    }

    Column {
        id: header
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8

        Row {
            width: parent.width
            height: 56
            spacing: 12
            DebugBackButton {
                anchors.verticalCenter: parent.verticalCenter
            }
            DebugShareButton {
                objectName: "logsSave"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: {
                    saveDialog.currentFile = logsModel.suggestedFileUrl()
                    saveDialog.open()
                }
            }
            DebugSearchField {
                objectName: "logsSearch"
                width: parent.width - 140
                anchors.verticalCenter: parent.verticalCenter
                onTextChanged: logsModel.search = text
            }
        }

        Flow {
            width: parent.width
            spacing: 4
            Repeater {
                model: logsModel.filters
                delegate: Rectangle {
                    required property int index
                    required property string modelData
                    readonly property string state: logsModel.chipStates[index] || "neutral"
                    objectName: "logsChip_" + modelData
                    width: chipText.implicitWidth + 24
                    height: 32
                    radius: 16
                    border.color: "white"
                    border.width: 2
                    color: state === "included" ? "green" : state === "excluded" ? "red" : "transparent"
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: modelData
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: "Roboto"
                        font.pixelSize: 14
                    }
                    TapHandler {
                        onTapped: logsModel.tapChip(index)
                        onLongPressed: logsModel.longPressChip(index)
                    }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "logsList"
        x: 10
        width: parent.width - 20
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        clip: true
        model: logsModel
        reuseItems: true
        cacheBuffer: 400
        boundsBehavior: Flickable.StopAtBounds

        delegate: Column {
            id: line
            required property int index
            required property string dateText
            required property string shownText
            required property color itemColor
            required property color textColor
            required property bool isRequest
            required property bool expanded
            required property var highlights
            required property string rawText
            required property var requestPayload

            width: list.width
            topPadding: 12
            spacing: 4

            Row {
                visible: line.expanded
                anchors.right: parent.right
                spacing: 8
                Repeater {
                    model: logsModel.lineActions
                    delegate: Rectangle {
                        required property int index
                        required property string modelData
                        objectName: "logsLineAction_" + index
                        width: actionText.implicitWidth + 20
                        height: 30
                        radius: 6
                        color: "transparent"
                        border.color: "white"
                        border.width: 1
                        Text {
                            id: actionText
                            anchors.centerIn: parent
                            text: modelData
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: "Roboto"
                            font.pixelSize: 14
                        }
                        TapHandler {
                            onTapped: logsModel.lineAction(line.index, index)
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: time
                    text: line.dateText
                    textFormat: Text.PlainText
                    color: line.itemColor
                    font.family: "Roboto"
                    font.pixelSize: 14
                    maximumLineCount: 1
                }
                Item {
                    width: parent.width - time.width - 6
                    height: line.expanded ? body.implicitHeight : Math.min(body.implicitHeight, body.lineHeightPx * 3)
                    clip: true
                    HighlightedText {
                        id: body
                        objectName: "logsLineText"
                        readonly property real lineHeightPx: font.pixelSize * 1.25
                        width: parent.width
                        text: line.shownText
                        highlights: line.highlights
                        color: line.textColor
                        font.pixelSize: 14
                        selectByMouse: line.expanded
                    }
                    TapHandler {
                        onTapped: logsModel.toggle(line.index)
                        onLongPressed: logsModel.copy(line.index)
                    }
                }
            }

            Loader {
                id: details
                active: line.isRequest && line.expanded
                visible: active
                width: parent.width
                height: active ? 300 : 0
                // The row's own payload, from its model role: inside the loaded item the name
                // "item" is the loader's item, not this row.
                property var rowPayload: line.requestPayload
                sourceComponent: Rectangle {
                    color: "transparent"
                    border.color: Qt.rgba(1, 1, 1, 0.12)
                    border.width: 2
                    WidgetDebugData {
                        anchors.fill: parent
                        anchors.margins: 4
                        payload: details.rowPayload
                        search: logsModel.search
                        titleSize: 14
                        valueSize: 14
                    }
                }
            }
        }
    }

    Text {
        visible: logsModel.loading
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        text: "…"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 24
    }
}
