import QtQuick
import GuestScreen.Widgets

// The modal dialog routes of the root: a stack of WidgetGeneralDialog items, each with a
// name and an id; the top one takes the input. Attaches itself to DialogNavigator, through
// which C++ and QML open dialogs.
Item {
    id: layer
    objectName: "dialogLayer"

    property var dialogs: []
    property int nextId: 1
    readonly property int depth: dialogs.length
    readonly property var names: dialogs.map(d => d.name)
    readonly property string currentName: depth > 0 ? dialogs[depth - 1].name : ""
    readonly property Item topDialog: depth > 0 ? dialogs[depth - 1] : null
    // Made over each dialog's whole route (the root sets the debug overlay here: this module
    // cannot name it).
    property Component routeOverlay: null

    signal dialogClosed(int id, var result)

    anchors.fill: parent

    Component.onCompleted: DialogNavigator.attach(layer)

    Component {
        id: frameComponent
        WidgetGeneralDialog {}
    }

    // Returns the dialog's id, or -1 when its content could not be made.
    function openDialog(content, properties, name, isCancelable) {
        const isComponent = !!content && typeof content === "object"
                          && typeof content.createObject === "function"
        const dialog = frameComponent.createObject(layer, {
            "dialogId": nextId,
            "name": name,
            "isCancelable": isCancelable,
            "contentUrl": isComponent ? "" : String(content),
            "contentComponent": isComponent ? content : null,
            "contentProperties": properties || {},
            "routeOverlay": layer.routeOverlay
        })
        if (!dialog)
            return -1
        if (!dialog.loaded) {
            dialog.destroy()
            return -1
        }
        nextId += 1
        dialog.closeRequested.connect(function (result) {
            layer.closeDialog(dialog.dialogId, result)
        })
        dialogs = dialogs.concat([dialog])
        dialog.takeFocus()
        return dialog.dialogId
    }

    // Closes with a result (undefined for none); false when there is no such dialog.
    function closeDialog(id, result) {
        const index = dialogs.findIndex(d => d.dialogId === id)
        if (index < 0)
            return false
        const dialog = dialogs[index]
        dialogs = dialogs.filter(d => d !== dialog)
        dialog.dismiss()
        // The keyboard goes back to the dialog now on top.
        if (topDialog)
            topDialog.takeFocus()
        dialogClosed(id, result)
        return true
    }

    // Closes every dialog open now, top first, each without a result (a dialog that a
    // closing one opens stays).
    function closeAll() {
        const open = dialogs.slice().reverse()
        for (const dialog of open)
            closeDialog(dialog.dialogId, undefined)
    }

    // The system back action: the top dialog goes without a result when it is cancelable.
    function back() {
        if (!topDialog || !topDialog.isCancelable)
            return false
        return closeDialog(topDialog.dialogId, undefined)
    }
}
