import QtQuick
import GuestScreen.Widgets
import GuestScreen.Debug

// Wraps a view: the view itself and, while debugging is on, the beetle icon in its
// bottom-right corner. A tap shows the view's debug data, a long press opens the debug screen
// through the settings PIN, and a drag hides the icon for the life of this overlay.
Item {
    id: overlay
    objectName: "debugOverlay"

    default property alias content: holder.data
    // Returns the view's debug data ({"title", "entries"}) or nothing.
    property var payloadGetter: null
    property bool enabled: PlumeDebug.debugEnabled
    property bool hidden: false
    readonly property bool iconShown: enabled && !hidden
    property color iconBackground: PlumeDesign.pick(Qt.rgba(0, 0, 0, 0.12), Qt.rgba(1, 1, 1, 0.12), Qt.rgba(1, 1, 1, 0.12))
    property color iconColor: PlumeDesign.pick("black", "white", "white")

    signal longPressed

    function tap() {
        const payload = overlay.payloadGetter ? overlay.payloadGetter() : null
        if (payload)
            PlumeDebug.openDebugData(payload)
    }

    function longPress() {
        overlay.longPressed()
        PlumeDebug.openDebugScreen()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    // After the frame: bring the log file output in line with the stored choice.
    WidgetAfterFrame {
        id: afterFrame
        window: overlay.Window.window
        onPassed: PlumeDebug.applyLogFileSetting()
    }
    Component.onCompleted: afterFrame.schedule()

    // The icon is made only while debugging is on: the guest's start makes none of it. The
    // place takes the icon's size, 4 pixels in from the bottom-right corner.
    Loader {
        id: iconPlace
        objectName: "debugOverlayIconPlace"
        x: overlay.width - width - 4
        y: overlay.height - height - 4
        z: 1000
        active: overlay.enabled
        sourceComponent: iconComponent
    }

    Component {
        id: iconComponent

        Rectangle {
            id: icon
            objectName: "debugOverlayIcon"
            visible: overlay.iconShown
            width: 32 + 8
            height: 32 + 8
            radius: width / 2
            color: overlay.iconBackground
            opacity: 0.6

            DebugIcon {
                anchors.centerIn: parent
                size: 32
                color: overlay.iconColor
            }

            // A mouse area rather than pointer handlers: it keeps the press to itself, so a tap
            // on the icon neither reaches a dialog's barrier below it nor another view's icon
            // under that dialog.
            MouseArea {
                objectName: "debugOverlayIconArea"
                anchors.fill: parent
                property point pressedAt
                property bool dragged: false

                onPressed: mouse => {
                    pressedAt = Qt.point(mouse.x, mouse.y)
                    dragged = false
                }
                onPositionChanged: mouse => {
                    const distance = Qt.styleHints.startDragDistance
                    if (!dragged && (Math.abs(mouse.x - pressedAt.x) > distance
                                     || Math.abs(mouse.y - pressedAt.y) > distance)) {
                        dragged = true
                        overlay.hidden = true
                    }
                }
                onClicked: {
                    if (!dragged)
                        overlay.tap()
                }
                onPressAndHold: {
                    if (!dragged)
                        overlay.longPress()
                }
            }
        }
    }
}
