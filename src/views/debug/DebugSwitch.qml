import QtQuick
import QtQuick.Controls

// A switch of the debug screen: red when on, white label size 14.
Switch {
    id: control
    font.family: "Roboto"
    font.pixelSize: 14
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        textFormat: Text.PlainText
        color: "white"
        font: control.font
    }
    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 24
        radius: 12
        color: control.checked ? "red" : Qt.rgba(1, 1, 1, 0.3)
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: "white"
        }
    }
}
