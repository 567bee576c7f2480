import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// The right panel: title bar with the order number (and the service buttons), the lines,
// the loyalty tiles and the summary. `revision` changes on every rebuild of the home
// screen (the service buttons toggling among them): the price column is measured again and
// the list scrolls to the newest line, once per rebuild.
Item {
    id: panel
    objectName: "widgetOrder"

    property bool showServiceButtons: false
    property int revision: 0
    readonly property alias viewModel: vm
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor

    signal dialogRequested(string name, bool isCancelable)
    signal debugScreenRequested

    OrderViewModel {
        id: vm
        onDialogRequested: (name, isCancelable) => panel.dialogRequested(name, isCancelable)
        onDebugScreenRequested: panel.debugScreenRequested()
        onRebuilt: scrollAfterFrame.schedule()
    }

    Component.onCompleted: vm.build()
    onRevisionChanged: vm.rebuild()

    Binding {
        target: vm.priceController
        property: "fallbackWidth"
        value: 70 * panel.sw
    }

    // After the frame of a rebuild: animate to the end of the list in 100 ms. Waiting for the
    // frame keeps the scroll's layout work out of the frame that shows the new order.
    WidgetAfterFrame {
        id: scrollAfterFrame
        window: panel.Window.window
        onPassed: list.scrollToEnd()
    }

    Rectangle {
        id: titleBar
        objectName: "orderTitleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 80 * panel.sh
        color: vm.titleBackground

        OrderText {
            id: titleText
            objectName: "orderTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20 * panel.sw
            anchors.right: buttons.visible ? buttons.left : parent.right
            anchors.rightMargin: 20 * panel.sw
            anchors.verticalCenter: parent.verticalCenter
            text: vm.title
            styleKey: "medium"
            color: vm.textColor
            elide: Text.ElideRight
        }

        Row {
            id: buttons
            objectName: "orderServiceButtons"
            visible: panel.showServiceButtons
            anchors.right: parent.right
            anchors.rightMargin: 20 * panel.sw
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16 * panel.sw

            OrderDebugIcon {
                objectName: "orderDebugButton"
                size: 32 * panel.sw
                color: vm.textColor
                onTapped: vm.onTapDebug()
            }
            WidgetAppIcon {
                objectName: "orderSettingsButton"
                asset: "assets/icons/settings.32.svg"
                size: 32 * panel.sw
                color: vm.textColor
                onTapped: vm.onTapSettings()
            }
        }
    }

    Item {
        id: body
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 20 * panel.sh
        anchors.bottomMargin: 20 * panel.sh
        anchors.leftMargin: 20 * panel.sw
        anchors.rightMargin: 15 * panel.sw

        ListView {
            id: list
            objectName: "orderList"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: 5 * panel.sw
            anchors.bottom: promoBlock.top
            anchors.bottomMargin: 20 * panel.sh
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: vm.lines

            delegate: WidgetOrderItem {
                width: ListView.view.width
                controller: vm.priceController
                modifiersTitle: vm.modifiersTitle
                modifiersHeaderFont: vm.modifiersHeaderFont
                textColor: vm.textColor
                mutedColor: vm.mutedColor
            }

            function scrollToEnd() {
                scrollAnimation.stop()
                const from = contentY
                positionViewAtEnd()
                const to = contentY
                contentY = from
                if (Math.abs(to - from) < 0.5)
                    return
                scrollAnimation.from = from
                scrollAnimation.to = to
                scrollAnimation.start()
            }

            NumberAnimation {
                id: scrollAnimation
                target: list
                property: "contentY"
                duration: 100
                easing.type: Easing.InBounce
                // The end was estimated from delegates not made yet: settle on the real one.
                onFinished: list.positionViewAtEnd()
            }
        }

        OrderLoyaltyBlock {
            id: promoBlock
            objectName: "orderLoyaltyBlock"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: 5 * panel.sw
            anchors.bottom: summary.top
            // Hidden, the block keeps its two gaps: 20, nothing, 20.
            anchors.bottomMargin: 20 * panel.sh
            viewModel: vm
        }

        WidgetOrderSummary {
            id: summary
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            model: vm.summary
        }
    }
}
