import QtQuick

// The debug icon: a small beetle (body, head, antennae and three pairs of legs).
Item {
    id: icon
    property real size: 32
    property color color: "black"

    implicitWidth: size
    implicitHeight: size

    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            x: icon.size * 0.08
            y: icon.size * (0.44 + index * 0.15)
            width: icon.size * 0.84
            height: Math.max(1, icon.size * 0.06)
            rotation: (index - 1) * 12
            color: icon.color
        }
    }
    Rectangle {
        x: icon.size * 0.26
        y: icon.size * 0.3
        width: icon.size * 0.48
        height: icon.size * 0.62
        radius: width / 2
        color: icon.color
    }
    Rectangle {
        x: icon.size * 0.36
        y: icon.size * 0.14
        width: icon.size * 0.28
        height: icon.size * 0.22
        radius: width / 2
        color: icon.color
    }
    Repeater {
        model: 2
        delegate: Rectangle {
            required property int index
            x: icon.size * (index === 0 ? 0.32 : 0.6)
            y: icon.size * 0.02
            width: Math.max(1, icon.size * 0.05)
            height: icon.size * 0.16
            rotation: index === 0 ? -30 : 30
            color: icon.color
        }
    }
}
