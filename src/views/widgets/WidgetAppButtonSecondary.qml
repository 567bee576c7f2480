import QtQuick
import GuestScreen.Widgets

// The outlined button: a 1 px border and one line of centred text; the same busy rule as
// the primary button.
WidgetButtonBase {
    id: button

    property color borderColor: KitStyle.secondaryColor
    property color textColor: KitStyle.secondaryColor

    implicitWidth: label.implicitWidth + 16

    Rectangle {
        id: shape
        objectName: "buttonShape"
        anchors.fill: parent
        radius: KitStyle.buttonRadius
        color: KitStyle.none
        border.width: 1
        border.color: button.borderColor

        // The keyboard focus.
        Rectangle {
            objectName: "buttonFocusRing"
            anchors.fill: parent
            anchors.margins: 3
            radius: Math.max(0, parent.radius - 3)
            color: "transparent"
            border.width: 2
            border.color: button.textColor
            visible: button.activeFocus
        }

        Text {
            id: label
            objectName: "buttonLabel"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 2
            height: parent.height - 2
            text: button.shownText
            font: KitStyle.buttonFont
            color: button.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
