import QtQuick
import QtQuick.Controls
import GuestScreen.Widgets
import GuestScreen.Debug

// A view's debug data: the title, a share button and a search field, then the tree.
Rectangle {
    id: screen
    objectName: "screenDebugData"
    property var payload: null
    readonly property DebugDataModel treeModel: tree.treeModel

    color: "black"

    Row {
        id: titleRow
        x: 20
        y: 10
        width: parent.width - 40
        height: 48
        spacing: 40

        DebugBackButton {
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "debugDataTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 40 - 48
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: tree.treeModel.title
            color: "white"
            font.family: "Roboto"
            font.pixelSize: 20
            elide: Text.ElideLeft
        }
    }

    Row {
        id: toolRow
        x: 20
        anchors.top: titleRow.bottom
        anchors.topMargin: 10
        width: parent.width - 40
        height: 56
        spacing: 12

        DebugShareButton {
            objectName: "debugDataShare"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: tree.treeModel.share()
        }
        DebugSearchField {
            objectName: "debugDataSearch"
            width: parent.width - 60
            anchors.verticalCenter: parent.verticalCenter
            onTextChanged: tree.search = text
        }
    }

    WidgetDebugData {
        id: tree
        x: 20
        width: parent.width - 40
        anchors.top: toolRow.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        payload: screen.payload
        titleSize: 20
        valueSize: 16
    }
}
