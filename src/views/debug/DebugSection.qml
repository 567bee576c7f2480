import QtQuick

// A section of the debug screen: the title, a divider, the content on a faint white
// background, another divider.
Column {
    id: section
    property alias title: caption.text
    default property alias content: body.data
    width: parent ? parent.width : 0

    Text {
        id: caption
        x: 20
        textFormat: Text.PlainText
        color: "white"
        font.family: "Roboto"
        font.pixelSize: 18
        bottomPadding: 6
    }
    Rectangle {
        width: section.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.24)
    }
    Rectangle {
        width: section.width
        height: body.implicitHeight + 12
        color: Qt.rgba(1, 1, 1, 0.04)
        Column {
            id: body
            x: 20
            y: 6
            width: section.width - 40
            spacing: 8
        }
    }
    Rectangle {
        width: section.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.24)
    }
}
