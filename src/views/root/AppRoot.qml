import QtQuick
import QtQuick.Controls
import GuestScreen.Widgets
import GuestScreen.Home
import GuestScreen.Debug

// The root window. Bottom to top: the page navigator whose first page is the home screen,
// the modal dialog routes, the toast, and the progress overlay above everything.
ApplicationWindow {
    id: root
    objectName: "appRoot"
    visible: true
    title: "Guest screen"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: home.backgroundColor

    // The design overlay tool wraps the navigator and the toast.
    WidgetToolsFigma {
        id: figmaTools
        anchors.fill: parent
    }

    // The root navigator (ToolsNavigator): pages and, above them, dialog routes. Popping
    // closes the top dialog first, as a route on the same navigator would.
    Item {
        id: navigator
        objectName: "navigator"
        parent: figmaTools.appHolder
        anchors.fill: parent

        readonly property int depth: pages.depth + dialogLayer.depth
        readonly property string currentName: dialogLayer.depth > 0 ? dialogLayer.currentName : pages.currentName

        function pushScreen(url, properties, transition, name) {
            return pages.pushScreen(url, properties, transition, name)
        }

        function popScreen() {
            if (dialogLayer.depth > 0) {
                const top = dialogLayer.topDialog
                dialogLayer.closeDialog(top.dialogId, undefined)
                return
            }
            pages.popScreen()
        }

        // The system back action (Escape on a desktop).
        function back() {
            if (ToolsProgressIndicator.shown) {
                ToolsProgressIndicator.userTryCancel()
                return
            }
            if (dialogLayer.depth > 0) {
                dialogLayer.back()
                return
            }
            pages.popScreen()
        }

        StackView {
            id: pages
            objectName: "pageStack"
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
                    from: pages.transitionKind === "fade" ? 0 : 1
                    to: 1
                    duration: 300
                }
                NumberAnimation {
                    property: "x"
                    from: pages.transitionKind === "slide" ? pages.width : 0
                    to: 0
                    duration: pages.transitionKind === "slide" ? 300 : 0
                    easing.type: Easing.OutCubic
                }
            }
            pushExit: Transition {}
            popEnter: Transition {}
            popExit: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 1
                    to: pages.transitionKind === "fade" ? 0 : 1
                    duration: 300
                }
                NumberAnimation {
                    property: "x"
                    from: 0
                    to: pages.transitionKind === "slide" ? pages.width : 0
                    duration: pages.transitionKind === "slide" ? 300 : 0
                    easing.type: Easing.InCubic
                }
            }
        }

        WidgetDialogLayer {
            id: dialogLayer
        }
    }

    WidgetToast {
        id: toast
        parent: figmaTools.appHolder
        // Reparented like the navigator, in no fixed order: z keeps it above the dialogs.
        z: 1
    }

    WidgetProgressOverlay {
        id: progressOverlay
    }

    Shortcut {
        sequence: "Escape"
        context: Qt.ApplicationShortcut
        onActivated: navigator.back()
    }
}
