import QtQuick
import QtQuick.Controls
import GuestScreen.Home

// The root window: one navigator whose first page is the home screen. Overlays (toast,
// progress, dialogs) sit above it.
ApplicationWindow {
    id: root
    objectName: "appRoot"
    visible: true
    title: "Guest screen"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: home.backgroundColor

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent

        // "fade" or "slide", chosen by the caller of pushScreen for the next push.
        property string transitionKind: "fade"
        property var names: []
        readonly property string currentName: names.length > 0 ? names[names.length - 1] : ""

        initialItem: ScreenHome {
            id: home
        }

        function pushScreen(url, properties, transition, name) {
            transitionKind = transition
            const item = push(url, properties)
            if (item === null)
                return false
            names = names.concat([name])
            return true
        }

        function popScreen() {
            if (depth <= 1)
                return
            pop()
            names = names.slice(0, names.length - 1)
        }

        pushEnter: Transition {
            NumberAnimation {
                property: "opacity"
                from: navigator.transitionKind === "fade" ? 0 : 1
                to: 1
                duration: 300
            }
            NumberAnimation {
                property: "x"
                from: navigator.transitionKind === "slide" ? navigator.width : 0
                to: 0
                duration: navigator.transitionKind === "slide" ? 300 : 0
                easing.type: Easing.OutCubic
            }
        }
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: navigator.transitionKind === "fade" ? 0 : 1
                duration: 300
            }
            NumberAnimation {
                property: "x"
                from: 0
                to: navigator.transitionKind === "slide" ? navigator.width : 0
                duration: navigator.transitionKind === "slide" ? 300 : 0
                easing.type: Easing.InCubic
            }
        }
    }
}
