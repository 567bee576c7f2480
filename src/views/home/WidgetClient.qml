import QtQuick
import QtQuick.Layouts
import GuestScreen.Widgets
import GuestScreen.Home

// The identified client: avatar, greeting and first name, the points balance when points are
// earned, and below a line the greeting message or the recommendations title.
Rectangle {
    id: panel
    objectName: "widgetClient"

    property int revision: 0
    readonly property alias viewModel: vm
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor
    readonly property real sf: DisplayScale.fontFactor

    WidgetClientModel {
        id: vm
    }
    onRevisionChanged: vm.rebuild()

    visible: vm.present
    implicitHeight: vm.panelHeight * sh
    color: vm.panelColor
    radius: 10

    // After the layout pass: fonts changed within it would not lay the column out again.
    Binding {
        target: vm
        delayed: true
        property: "contentSize"
        value: Qt.size(column.width, column.height)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 20 * panel.sw
        anchors.rightMargin: 20 * panel.sw
        anchors.topMargin: 20 * panel.sh
        anchors.bottomMargin: 20 * panel.sh
        spacing: 0
        visible: vm.present

        RowLayout {
            id: topRow
            Layout.fillWidth: true
            Layout.fillHeight: vm.bottomText.length === 0
            Layout.bottomMargin: vm.bottomText.length > 0 ? 20 * panel.sh : 0
            spacing: 0

            Item { Layout.preferredWidth: 5 * panel.sw }
            WidgetProfileImage {
                Layout.preferredWidth: 50 * panel.sf
                Layout.preferredHeight: 50 * panel.sf
                Layout.alignment: Qt.AlignVCenter
                revision: panel.revision
            }
            Item { Layout.preferredWidth: 20 * panel.sw }
            ColumnLayout {
                Layout.fillWidth: true
                // A long name is cut at what the points column leaves, never the reverse.
                Layout.preferredWidth: 0
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                Item { Layout.preferredHeight: 3 * panel.sh }
                Text {
                    objectName: "clientGreeting"
                    Layout.fillWidth: true
                    text: vm.greeting
                    font: vm.labelFont
                    color: vm.mutedColor
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Item { Layout.preferredHeight: 6 * panel.sh }
                Text {
                    objectName: "clientName"
                    Layout.fillWidth: true
                    text: vm.name
                    font: vm.nameFont
                    color: vm.textColor
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }

            Item { Layout.preferredWidth: 30 * panel.sw; visible: vm.showPoints }
            WidgetAppDivider {
                objectName: "clientPointsDivider"
                visible: vm.showPoints
                isVertical: true
                Layout.fillHeight: true
            }
            Item { Layout.preferredWidth: 30 * panel.sw; visible: vm.showPoints }
            ColumnLayout {
                objectName: "clientPoints"
                visible: vm.showPoints
                Layout.minimumWidth: 100 * panel.sw
                Layout.preferredWidth: Layout.maximumWidth
                Layout.maximumWidth: Math.max(100 * panel.sw, panel.width / 3)
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                Item { Layout.preferredHeight: 3 * panel.sh }
                Text {
                    objectName: "clientPointsLabel"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.pointsLabel
                    font: vm.labelFont
                    color: vm.mutedColor
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Item { Layout.preferredHeight: 6 * panel.sh }
                Text {
                    objectName: "clientPointsValue"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.pointsText
                    font: vm.pointsFont
                    color: vm.accentColor
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            objectName: "clientBottom"
            visible: vm.bottomText.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            WidgetAppDivider {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
            }
            Text {
                id: bottomText
                objectName: "clientBottomText"
                anchors.fill: parent
                anchors.topMargin: 20 * panel.sh
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: vm.bottomText
                font: vm.bottomFont
                color: vm.textColor
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: vm.bottomLines > 0 ? vm.bottomLines : 1000
                elide: Text.ElideRight
            }
        }
    }
}
