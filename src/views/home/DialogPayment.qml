import QtQuick
import QtQuick.Layouts
import GuestScreen.Widgets
import GuestScreen.Home

// Over both panels while the terminal takes payment and once the order is paid. The guest
// cannot close it: the home screen removes it when the context no longer qualifies.
Item {
    id: dialog
    objectName: "dialogPayment"

    property int revision: 0
    // Below 1 while the order is marked as not current: the figures dim, the card stays.
    property real figuresOpacity: 1
    readonly property bool paid: vm.paid
    readonly property alias viewModel: vm
    readonly property real sh: DisplayScale.heightFactor
    readonly property real sf: DisplayScale.fontFactor

    DialogPaymentModel {
        id: vm
    }
    onRevisionChanged: vm.rebuild()

    // The scrim takes every press: nothing below reacts while the dialog is up.
    Rectangle {
        objectName: "paymentScrim"
        anchors.fill: parent
        color: vm.scrimColor
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    Rectangle {
        id: card
        objectName: "paymentCard"
        anchors.centerIn: parent
        color: vm.cardColor
        radius: 20
        width: Math.min(dialog.width, Math.max(350 * dialog.sf, content.implicitWidth + 60 * dialog.sf))
        height: content.implicitHeight + 60 * dialog.sf

        ColumnLayout {
            id: content
            opacity: dialog.figuresOpacity
            anchors.fill: parent
            anchors.margins: 30 * dialog.sf
            spacing: 0

            Text {
                objectName: "paymentTitle"
                Layout.fillWidth: true
                Layout.maximumWidth: dialog.width * 0.8
                horizontalAlignment: Text.AlignHCenter
                text: vm.title
                font: vm.titleFont
                color: vm.textColor
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item {
                objectName: "paymentGapTitle"
                Layout.preferredHeight: vm.gapAfterTitle * dialog.sh
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumHeight: 70 * dialog.sh
                implicitWidth: message.implicitWidth
                implicitHeight: message.implicitHeight

                ColumnLayout {
                    id: message
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 0
                    Text {
                        objectName: "paymentMessage"
                        Layout.fillWidth: true
                        Layout.maximumWidth: dialog.width * 0.8
                        horizontalAlignment: Text.AlignHCenter
                        text: vm.message
                        font: vm.messageFont
                        color: vm.textColor
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        objectName: "paymentPoints"
                        visible: vm.withPoints
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 0
                        Text {
                            objectName: "paymentPointsValue"
                            Layout.alignment: Qt.AlignBaseline
                            text: vm.pointsText
                            font: vm.pointsFont
                            color: vm.accentColor
                            lineHeight: 1.1
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "paymentPointsWord"
                            Layout.alignment: Qt.AlignBaseline
                            text: " " + vm.pointsWord
                            font: vm.messageFont
                            color: vm.textColor
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            Item {
                objectName: "paymentGapMessage"
                Layout.preferredHeight: vm.gapAfterMessage * dialog.sh
            }
            WidgetSvgImage {
                objectName: "paymentDone"
                visible: vm.paid
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 50 * dialog.sf
                Layout.preferredHeight: 50 * dialog.sf
                asset: "assets/icons/promo_done.svg"
                color: vm.successColor
            }
            Item {
                visible: !vm.paid
                Layout.fillWidth: true
                Layout.preferredHeight: 50 * dialog.sf
                WidgetAppProgressIndicator {
                    objectName: "paymentProgress"
                    anchors.centerIn: parent
                }
            }
            Item { Layout.preferredHeight: 40 * dialog.sh }
        }
    }
}
