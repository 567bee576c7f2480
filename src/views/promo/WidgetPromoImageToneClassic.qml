import QtQuick

// The classic tint over a promotion picture: the base colour at 30 % over the whole page and
// the gradient colour from 60 % at the bottom to nothing at the top.
Item {
    objectName: "widgetPromoImageToneClassic"
    property color baseColor
    property color gradientColor

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(parent.baseColor.r, parent.baseColor.g, parent.baseColor.b, 0.3)
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(gradientColor.r, gradientColor.g, gradientColor.b, 0)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(gradientColor.r, gradientColor.g, gradientColor.b, 0.6)
            }
        }
    }
}
