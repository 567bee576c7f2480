import QtQuick
import GuestScreen.Widgets

// A tap target over its whole area, also where its content is transparent. A tap gives the
// tap feedback, shrinks the content to 95% in 100 ms, then the heavy impact, then lets it
// grow back (not waited for) and reports `tapped`.
Item {
    id: haptic

    default property alias content: body.data
    // Off: taps do nothing at all (no feedback, no animation).
    property bool active: true
    readonly property bool pressing: press.running

    signal tapped
    signal tapDown
    signal tapUp

    implicitWidth: body.children.length > 0 ? body.children[0].implicitWidth : 0
    implicitHeight: body.children.length > 0 ? body.children[0].implicitHeight : 0

    // Runs a tap as a click would.
    function tap() {
        if (!active || press.running)
            return
        KitHaptics.tapFeedback()
        release.stop()
        press.start()
    }

    Item {
        id: body
        anchors.fill: parent
    }

    MouseArea {
        anchors.fill: parent
        enabled: haptic.active
        onPressed: haptic.tapDown()
        onReleased: haptic.tapUp()
        onClicked: haptic.tap()
    }

    SequentialAnimation {
        id: press
        NumberAnimation {
            target: body
            property: "scale"
            to: 0.95
            duration: 100
        }
        ScriptAction {
            script: {
                KitHaptics.heavyImpact()
                release.start()
                haptic.tapped()
            }
        }
    }

    NumberAnimation {
        id: release
        target: body
        property: "scale"
        to: 1
        duration: 100
    }
}
