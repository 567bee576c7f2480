import QtQuick
import GuestScreen.Widgets

// One modal dialog route over the whole window: the barrier, the centred frame holding the
// content (scrolling when taller than the window allows) and, when cancelable, the close
// icon. Made by WidgetDialogLayer; the content may declare `property Item dialog` to reach
// this frame and close it with a result.
Item {
    id: dialog

    property int dialogId: -1
    property string name
    property bool isCancelable: true
    // A QML file URL or a Component, and the properties given to the content.
    property url contentUrl
    property Component contentComponent: null
    property var contentProperties: ({})
    property real bottomReserve: KitStyle.dialogBottomReserve
    // Made over the whole route, above the frame (the root gives the debug overlay); it must
    // leave presses outside its own controls to the dialog.
    property Component routeOverlay: null
    // System insets; a desktop window has none.
    property real topInset: 0
    property real bottomInset: 0
    readonly property real maxFrameHeight: Math.max(0, height - bottomInset - topInset - bottomReserve)
    readonly property real maxFrameWidth: Math.max(0, width - 80)
    readonly property Item contentItem: loader.item
    readonly property bool loaded: loader.status === Loader.Ready
    readonly property bool scrolls: flick.contentHeight > flick.height
    property bool closing: false

    // The layer closes the route and reports the result.
    signal closeRequested(var result)

    anchors.fill: parent
    // Only the top dialog takes input, so Tab never wanders into a dialog below.
    enabled: !closing && (!parent || !("topDialog" in parent) || parent.topDialog === dialog)
    opacity: 0

    function close(result) {
        if (!closing)
            closeRequested(result)
    }

    // The keyboard goes to the content: to its child marked `focus: true` when it is a
    // focus scope.
    function takeFocus() {
        if (loader.item)
            loader.forceActiveFocus()
    }

    // Fades out, then goes away.
    function dismiss() {
        closing = true
        fadeIn.stop()
        fadeOut.start()
    }

    Component.onCompleted: {
        if (contentComponent)
            loader.sourceComponent = contentComponent
        else
            loader.setSource(contentUrl, contentProperties)
        fadeIn.start()
    }

    NumberAnimation {
        id: fadeIn
        target: dialog
        property: "opacity"
        to: 1
        duration: 200
    }

    NumberAnimation {
        id: fadeOut
        target: dialog
        property: "opacity"
        to: 0
        duration: 200
        onFinished: dialog.destroy()
    }

    Rectangle {
        id: barrier
        objectName: "dialogBarrier"
        anchors.fill: parent
        color: KitStyle.barrierColor

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (dialog.isCancelable)
                    dialog.close(true)
            }
        }
    }

    Rectangle {
        id: frame
        objectName: "dialogFrame"
        anchors.centerIn: parent
        radius: 20
        color: KitStyle.dialogColor
        width: Math.min(loader.implicitWidth, dialog.maxFrameWidth)
        height: Math.min(loader.implicitHeight, dialog.maxFrameHeight)
        clip: true

        // Taps on the frame stay on the frame.
        MouseArea {
            anchors.fill: parent
        }

        Flickable {
            id: flick
            objectName: "dialogScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: loader.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Loader {
                id: loader
                width: frame.width
                height: implicitHeight
                focus: true
                onLoaded: {
                    if (sourceComponent) {
                        for (const key in dialog.contentProperties)
                            item[key] = dialog.contentProperties[key]
                    }
                    if ("dialog" in item)
                        item.dialog = dialog
                    item.focus = true
                }
            }
        }

        WidgetAppIcon {
            objectName: "dialogCloseIcon"
            visible: dialog.isCancelable
            asset: "assets/icons/close.32.svg"
            size: 32
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 20
            anchors.rightMargin: 20
            onTapped: dialog.close(true)
        }
    }

    Loader {
        objectName: "dialogRouteOverlay"
        anchors.fill: parent
        z: 10
        active: dialog.routeOverlay !== null
        sourceComponent: dialog.routeOverlay
    }
}
