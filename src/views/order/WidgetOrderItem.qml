import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// One order line as composed by the view-model: the product row, the modifier block and,
// for a compound line, the indented primary and secondary products; the divider to the next
// line. Every price box reports its drawn width to the shared controller after layout.
Item {
    id: line
    objectName: "orderItem"

    required property int index
    required property bool isFirst
    required property bool isLast
    required property bool compound
    required property var firstRow
    required property var modifiers
    required property var primaryRow
    required property var primaryModifiers
    required property var secondaryRow
    required property var secondaryModifiers
    required property int closingGap

    property WidgetOrderItemPriceWidthController controller
    property string modifiersTitle
    property string modifiersHeaderFont: "small"
    property color textColor
    property color mutedColor
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor
    readonly property real priceMinWidth: controller ? controller.minWidth : 70 * sw

    implicitHeight: column.implicitHeight + (isLast ? 0 : divider.height)

    // Reports after the layout of this frame, again after every reset of the controller.
    function report() {
        if (!controller)
            return
        const boxes = []
        collect(column, boxes)
        for (let i = 0; i < boxes.length; ++i)
            controller.checkWidth(boxes[i].width)
    }
    function collect(item, boxes) {
        const children = item.children
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (child.isPriceBox === true) {
                if (child.visible)
                    boxes.push(child)
            } else {
                collect(child, boxes)
            }
        }
    }
    // A timer rather than Qt.callLater: it goes away with a delegate the list dropped.
    Timer {
        id: reportTimer
        interval: 0
        onTriggered: line.report()
    }
    Component.onCompleted: reportTimer.restart()
    Connections {
        target: line.controller
        function onGenerationChanged() {
            reportTimer.restart()
        }
    }

    Column {
        id: column
        width: parent.width

        OrderProductRow {
            width: parent.width
            row: line.firstRow
            topInset: line.isFirst ? 0 : 12 * line.sh
            priceMinWidth: line.priceMinWidth
            textColor: line.textColor
        }

        OrderModifierBlock {
            width: parent.width
            rows: line.modifiers
            title: line.modifiersTitle
            headerFont: line.modifiersHeaderFont
            priceMinWidth: line.priceMinWidth
            textColor: line.textColor
            mutedColor: line.mutedColor
        }

        Loader {
            objectName: "orderCompoundPart"
            active: line.compound
            visible: active
            x: 20 * line.sw
            width: parent.width - x
            sourceComponent: Column {
                Item { width: 1; height: 20 * line.sh }
                WidgetAppDivider { width: parent.width }
                Item { width: 1; height: 20 * line.sh }
                OrderProductRow {
                    width: parent.width
                    row: line.primaryRow
                    topInset: line.isFirst ? 0 : 12 * line.sh
                    priceMinWidth: line.priceMinWidth
                    textColor: line.textColor
                }
                OrderModifierBlock {
                    width: parent.width
                    rows: line.primaryModifiers
                    title: line.modifiersTitle
                    headerFont: line.modifiersHeaderFont
                    priceMinWidth: line.priceMinWidth
                    textColor: line.textColor
                    mutedColor: line.mutedColor
                }
                Item { width: 1; height: 20 * line.sh }
                WidgetAppDivider { width: parent.width }
                Item { width: 1; height: 20 * line.sh }
                OrderProductRow {
                    width: parent.width
                    row: line.secondaryRow
                    topInset: line.isFirst ? 0 : 12 * line.sh
                    priceMinWidth: line.priceMinWidth
                    textColor: line.textColor
                }
                OrderModifierBlock {
                    width: parent.width
                    rows: line.secondaryModifiers
                    title: line.modifiersTitle
                    headerFont: line.modifiersHeaderFont
                    priceMinWidth: line.priceMinWidth
                    textColor: line.textColor
                    mutedColor: line.mutedColor
                }
            }
        }

        Item {
            width: 1
            height: line.closingGap * line.sh
        }
    }

    WidgetAppDivider {
        id: divider
        objectName: "orderLineDivider"
        visible: !line.isLast
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    height: implicitHeight
}
