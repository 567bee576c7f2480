import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// A product: its name taking the free width, then the quantity and the price box (a name
// alone for the head of a compound line).
Item {
    id: product
    objectName: "orderProductRow"

    property var row: ({})
    property real topInset: 0
    property real priceMinWidth: 70
    property color textColor
    readonly property real sw: DisplayScale.widthFactor

    implicitHeight: topInset + Math.max(name.implicitHeight, price.height)

    Text {
        id: name
        objectName: "orderProductName"
        textFormat: Text.PlainText
        y: product.topInset
        anchors.left: parent.left
        anchors.right: product.row.onlyName ? parent.right : quantity.left
        anchors.rightMargin: product.row.onlyName ? 0 : 10 * product.sw
        text: product.row.name || ""
        font: PlumeDesign.fonts["small_2"]
        color: product.textColor
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }

    Text {
        id: quantity
        objectName: "orderProductQuantity"
        textFormat: Text.PlainText
        y: product.topInset
        visible: !product.row.onlyName && text.length > 0
        anchors.right: price.left
        anchors.rightMargin: visible ? 10 * product.sw : 0
        width: visible ? implicitWidth : 0
        text: product.row.quantity || ""
        font: PlumeDesign.fonts["small_2"]
        color: product.textColor
    }

    OrderPriceBox {
        id: price
        y: product.topInset
        anchors.right: parent.right
        visible: !product.row.onlyName
        minWidth: product.priceMinWidth
        price: product.row.price || ""
        currency: product.row.currency || ""
        textColor: product.textColor
        fontKey: "small_2"
    }
}
