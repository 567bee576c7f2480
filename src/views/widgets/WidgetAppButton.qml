import QtQuick
import GuestScreen.Widgets

// The primary button: a filled rounded box with one line of centred text.
WidgetButtonBase {
    id: button

    implicitWidth: label.implicitWidth + 16

    Rectangle {
        id: shape
        objectName: "buttonShape"
        anchors.fill: parent
        radius: KitStyle.buttonRadius
        color: button.isEnabled ? KitStyle.buttonColor : KitStyle.buttonDisabledColor
        border.width: KitStyle.borderWidth
        border.color: shape.color

        Behavior on color {
            ColorAnimation {
                duration: 200
            }
        }

        // The modern variant darkens a disabled button under its text.
        Rectangle {
            objectName: "buttonShade"
            anchors.fill: parent
            radius: parent.radius
            visible: !button.isEnabled && KitStyle.buttonDisabledShade.a > 0
            color: KitStyle.buttonDisabledShade
        }

        // The keyboard focus.
        Rectangle {
            objectName: "buttonFocusRing"
            anchors.fill: parent
            anchors.margins: 3
            radius: Math.max(0, parent.radius - 3)
            color: "transparent"
            border.width: 2
            border.color: label.color
            visible: button.activeFocus
        }

        Text {
            id: label
            objectName: "buttonLabel"
            textFormat: Text.PlainText
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            text: button.shownText
            font: KitStyle.buttonFont
            color: button.isEnabled ? KitStyle.buttonTextColor : KitStyle.buttonDisabledTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
