import QtQuick

// The debug button's glyph (a small bug): the kit ships no debug icon.
Item {
    id: icon
    property real size: 32
    property color color: "black"
    signal tapped

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        x: icon.size * 0.28
        y: icon.size * 0.3
        width: icon.size * 0.44
        height: icon.size * 0.58
        radius: width / 2
        color: icon.color
    }
    Rectangle {
        x: icon.size * 0.36
        y: icon.size * 0.12
        width: icon.size * 0.28
        height: icon.size * 0.24
        radius: width / 2
        color: icon.color
    }
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            x: icon.size * 0.1
            y: icon.size * (0.42 + index * 0.16)
            width: icon.size * 0.8
            height: Math.max(1, icon.size * 0.06)
            color: icon.color
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: icon.tapped()
    }
}
