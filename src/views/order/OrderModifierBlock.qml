import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// The modifiers of a line: the header with its divider, then one row per modifier (its
// quantity and price only when the quantity is above 0). Nothing when there are none. Names
// wrap in full; only an absurdly long one ends in an ellipsis (the row's `nameLines`).
Item {
    id: block
    objectName: "orderModifierBlock"

    property var rows: []
    property string title
    property string headerFont: "small"
    property real priceMinWidth: 70
    property color textColor
    property color mutedColor
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor

    visible: rows.length > 0
    implicitHeight: visible ? column.implicitHeight : 0

    Column {
        id: column
        x: 20 * block.sw
        width: parent.width - x
        visible: block.visible

        Item { width: 1; height: 10 * block.sh }

        Item {
            width: parent.width
            height: header.implicitHeight
            OrderText {
                id: header
                objectName: "orderModifiersTitle"
                text: block.title
                styleKey: block.headerFont
                color: block.mutedColor
            }
            WidgetAppDivider {
                objectName: "orderModifiersDivider"
                anchors.left: header.right
                anchors.leftMargin: 30 * block.sw
                anchors.right: parent.right
                anchors.bottom: header.bottom
                thickness: PlumeDesign.dividerSize
            }
        }

        Item { width: 1; height: 15 * block.sh }

        Column {
            width: parent.width
            spacing: 12 * block.sh
            Repeater {
                model: block.rows
                delegate: Item {
                    id: modifierRow
                    objectName: "orderModifierRow"
                    required property var modelData
                    width: parent.width
                    height: Math.max(modifierName.implicitHeight, modifierPrice.visible ? modifierPrice.height : 0)

                    OrderText {
                        id: modifierName
                        objectName: "orderModifierName"
                        anchors.left: parent.left
                        anchors.right: modifierRow.modelData.hasPrice ? modifierQuantity.left : parent.right
                        anchors.rightMargin: modifierRow.modelData.hasPrice ? 10 * block.sw : 0
                        text: modifierRow.modelData.name
                        styleKey: "small"
                        color: block.textColor
                        wrapMode: Text.Wrap
                        maximumLineCount: modifierRow.modelData.nameLines || 1
                        elide: Text.ElideRight
                    }
                    OrderText {
                        id: modifierQuantity
                        objectName: "orderModifierQuantity"
                        visible: modifierRow.modelData.hasPrice
                        anchors.right: modifierPrice.left
                        anchors.rightMargin: 10 * block.sw
                        text: modifierRow.modelData.quantity
                        styleKey: "small"
                        color: block.textColor
                    }
                    OrderPriceBox {
                        id: modifierPrice
                        anchors.right: parent.right
                        visible: modifierRow.modelData.hasPrice
                        minWidth: block.priceMinWidth
                        price: modifierRow.modelData.price
                        currency: modifierRow.modelData.currency
                        textColor: modifierRow.modelData.priceColor
                        fontKey: "small"
                    }
                }
            }
        }
    }
}
