import QtQuick
import QtQuick.Controls

// The search field: white text size 24, the hint "Поиск" in white at 38 %.
TextField {
    id: field
    placeholderText: "Поиск"
    placeholderTextColor: Qt.rgba(1, 1, 1, 0.38)
    color: "white"
    font.family: "Roboto"
    font.pixelSize: 24
    font.weight: Font.Medium
    background: Rectangle {
        color: "transparent"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: field.activeFocus ? 2 : 1
            color: field.activeFocus ? "red" : "white"
        }
    }
}
