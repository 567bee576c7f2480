import QtQuick
import GuestScreen.Widgets

// A full-width box with a highlight band moving across it while content loads.
Item {
    id: shimmer

    readonly property color base: KitStyle.shimmerBaseColor
    readonly property color highlight: KitStyle.shimmerHighlightColor

    width: parent ? parent.width : implicitWidth
    implicitHeight: 40
    clip: true

    Rectangle {
        anchors.fill: parent
        color: shimmer.base
    }

    Rectangle {
        id: band
        width: Math.max(shimmer.width / 2, 1)
        height: shimmer.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Qt.rgba(shimmer.highlight.r, shimmer.highlight.g, shimmer.highlight.b, 0)
            }
            GradientStop {
                position: 0.5
                color: shimmer.highlight
            }
            GradientStop {
                position: 1
                color: Qt.rgba(shimmer.highlight.r, shimmer.highlight.g, shimmer.highlight.b, 0)
            }
        }

        NumberAnimation on x {
            from: -band.width
            to: shimmer.width
            duration: 1500
            loops: Animation.Infinite
            running: shimmer.visible
        }
    }
}
