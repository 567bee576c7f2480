import QtQuick
import GuestScreen.Widgets

// The toast at the top centre: a full-width bar in the toast's colour with white centred
// text; it shows for the toast's duration (ToolsFlushbar) and a tap closes it.
Item {
    id: toast
    objectName: "toast"

    readonly property bool shown: ToolsFlushbar.visible
    readonly property string text: label.text

    anchors.top: parent ? parent.top : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: parent ? parent.width : 0
    height: bar.height
    opacity: shown ? 1 : 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation {
            duration: 250
        }
    }

    Rectangle {
        id: bar
        objectName: "toastBar"
        width: parent.width
        height: label.implicitHeight + 32
        color: ToolsFlushbar.color

        Text {
            id: label
            textFormat: Text.PlainText
            x: 16
            y: 16
            width: parent.width - 32
            text: ToolsFlushbar.text
            color: KitStyle.toastTextColor
            font: KitStyle.toastFont
            lineHeight: 1.5
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        MouseArea {
            anchors.fill: parent
            enabled: toast.shown
            onClicked: ToolsFlushbar.close()
        }
    }
}
