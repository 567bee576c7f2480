import QtQuick
import QtQuick.Layouts
import GuestScreen.Widgets
import GuestScreen.Home

// A guest without a client: the greeting and loyalty texts sent by the terminal (numbers of
// the loyalty text in the accent colour) and the QR code of its QR data.
Rectangle {
    id: panel
    objectName: "widgetAnonym"

    property int revision: 0
    readonly property alias viewModel: vm
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor
    readonly property real sf: DisplayScale.fontFactor

    WidgetAnonymModel {
        id: vm
    }
    onRevisionChanged: vm.rebuild()
    // After the layout pass: fonts changed within it would not lay the column out again.
    Binding {
        target: vm
        delayed: true
        property: "contentSize"
        value: Qt.size(row.width, row.height)
    }

    visible: vm.present
    implicitHeight: vm.panelHeight * sh
    color: vm.panelColor
    radius: 10

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20 * panel.sw
        anchors.rightMargin: 20 * panel.sw
        anchors.topMargin: 20 * panel.sh
        anchors.bottomMargin: 20 * panel.sh
        spacing: 0
        visible: vm.present

        // The texts at the heights the fit gave them, centred: a nested layout keeps a text's
        // height from before its font was fitted when its own size does not change.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The row gives the texts what the code leaves, whatever their own widths.
            Layout.preferredWidth: 0

            Column {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                Text {
                    objectName: "anonymGreeting"
                    width: parent.width
                    height: vm.greetingHeight >= 0 ? vm.greetingHeight : implicitHeight
                    horizontalAlignment: Text.AlignHCenter
                    text: vm.greeting
                    font: vm.greetingFont
                    color: vm.textColor
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: vm.greetingLines
                    elide: Text.ElideRight
                }
                Item {
                    width: 1
                    height: 20 * panel.sh
                    visible: vm.loyaltyText.length > 0
                }
                WidgetSpansText {
                    objectName: "anonymLoyaltyText"
                    visible: vm.loyaltyText.length > 0
                    width: parent.width
                    height: vm.loyaltyHeight >= 0 ? vm.loyaltyHeight : implicitHeight
                    spans: vm.loyaltySpans
                    font: vm.loyaltyFont
                    color: vm.textColor
                    accentColor: vm.accentColor
                    maximumLines: vm.loyaltyLines
                }
            }
        }

        Item {
            Layout.preferredWidth: 20 * panel.sw
            visible: vm.showQr
        }
        // Made anew for every QR text: the code renders once per item.
        Loader {
            id: qrLoader
            objectName: "anonymQrPlace"
            active: vm.showQr
            visible: vm.showQr
            Layout.preferredWidth: vm.qrSide
            Layout.preferredHeight: vm.qrSide
            Layout.alignment: Qt.AlignVCenter
            property string qrData: vm.qrData
            onQrDataChanged: {
                active = false
                active = Qt.binding(() => vm.showQr)
            }
            sourceComponent: WidgetBarcode {
                objectName: "anonymQr"
                type: "qr"
                data: qrLoader.qrData
                size: vm.qrSide
                backing: vm.qrBacking
                width: size
                height: size
            }
        }
    }
}
