import QtQuick
import GuestScreen.Widgets
import GuestScreen.Home
import GuestScreen.Debug

// The root window. Bottom to top: the page navigator whose first page is the home screen,
// the modal dialog routes, the toast, and the progress overlay above everything. Only what
// the guest sees is made at start: the debug pages' stack, the debug icons and the design
// overlay tool come on first use.
Window {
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
        // A page pushed while a dialog is open (the debug screen from a dialog's debug icon)
        // is a route above that dialog: the pages are drawn over the dialogs until it goes.
        readonly property bool pageOnTop: !dialogLayer.topDialog
                                          || pages.lastOverDialog >= dialogLayer.topDialog.dialogId
        readonly property string currentName: pageOnTop ? pages.currentName : dialogLayer.currentName

        function pushScreen(url, properties, transition, name) {
            const below = dialogLayer.topDialog ? dialogLayer.topDialog.dialogId : 0
            // The page left behind stays under the dialog: it is not drawn over it meanwhile.
            pages.hideExiting = below > 0 && !pageOnTop
            return pages.pushScreen(url, properties, transition, name, below)
        }

        function popScreen() {
            if (!pageOnTop) {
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
            if (!pageOnTop) {
                dialogLayer.back()
                return
            }
            pages.popScreen()
        }

        // The home screen and, above it, the pages pushed since (made on the first push).
        Item {
            id: pages
            objectName: "pageStack"
            anchors.fill: parent

            property var names: []
            readonly property int depth: stackPlace.item ? stackPlace.item.depth : 1
            readonly property string currentName: names.length > 0 ? names[names.length - 1] : ""
            // Per pushed page, the id of the dialog on top when it came (0: none).
            property var overDialog: []
            readonly property int lastOverDialog: overDialog.length > 0 ? overDialog[overDialog.length - 1] : 0
            property bool hideExiting: false
            z: navigator.pageOnTop && dialogLayer.depth > 0 ? 1 : 0

            ScreenHome {
                id: home
                anchors.fill: parent
                // Left behind by a page pushed over a dialog, it is not drawn over that
                // dialog meanwhile.
                visible: pages.overDialog.length === 0 || pages.overDialog[0] === 0
            }

            Loader {
                id: stackPlace
                objectName: "pageStackPlace"
                anchors.fill: parent
                active: false
                source: "AppPages.qml"
            }

            function pushScreen(url, properties, transition, name, below) {
                stackPlace.active = true
                const stack = stackPlace.item
                if (!stack)
                    return false
                const item = stack.pushPage(url, properties, transition, hideExiting)
                if (item === null)
                    return false
                overDialog = overDialog.concat([below || 0])
                names = names.concat([name])
                return true
            }

            function popScreen() {
                if (depth <= 1)
                    return
                stackPlace.item.popPage()
                names = names.slice(0, names.length - 1)
                overDialog = overDialog.slice(0, overDialog.length - 1)
            }
        }

        WidgetDialogLayer {
            id: dialogLayer
            // Every dialog carries the debug icon: no data on a tap, the debug screen on a
            // long press.
            routeOverlay: Component {
                DebugOverlay {}
            }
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
