import QtQuick
import QtQuick.Controls

// A labelled field of the debug screen: white label size 14, white text size 24 (weight 500),
// a white underline, red while focused.
Column {
    id: box
    property alias label: caption.text
    property alias text: field.text
    property alias echoMode: field.echoMode
    property alias inputMethodHints: field.inputMethodHints
    property alias field: field
    signal edited(string text)
    spacing: 2

    Text {
        id: caption
        textFormat: Text.PlainText
        color: "white"
        font.family: "Roboto"
        font.pixelSize: 14
    }
    TextField {
        id: field
        width: box.width
        color: "white"
        font.family: "Roboto"
        font.pixelSize: 24
        font.weight: Font.Medium
        onTextEdited: box.edited(text)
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
}
