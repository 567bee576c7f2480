import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// A product: its name taking the free width, then a gap of 10, the quantity (nothing for 1),
// a gap of 10 and the price box; a name alone for the head of a compound line. Names wrap in
// full; only an absurdly long one ends in an ellipsis (the row's `nameLines`).
Item {
    id: product
    objectName: "orderProductRow"

    property var row: ({})
    property real topInset: 0
    property real priceMinWidth: 70
    property color textColor
    readonly property real sw: DisplayScale.widthFactor

    implicitHeight: topInset + Math.max(name.implicitHeight, price.visible ? price.height : 0)

    OrderText {
        id: name
        objectName: "orderProductName"
        y: product.topInset
        anchors.left: parent.left
        anchors.right: product.row.onlyName ? parent.right : quantity.left
        anchors.rightMargin: product.row.onlyName ? 0 : 10 * product.sw
        text: product.row.name || ""
        styleKey: "small_2"
        color: product.textColor
        wrapMode: Text.Wrap
        maximumLineCount: product.row.nameLines || 1
        elide: Text.ElideRight
    }

    // Empty for a quantity of 1: the gaps on both sides stay.
    OrderText {
        id: quantity
        objectName: "orderProductQuantity"
        y: product.topInset
        visible: !product.row.onlyName
        anchors.right: price.left
        anchors.rightMargin: 10 * product.sw
        width: implicitWidth
        text: product.row.quantity || ""
        styleKey: "small_2"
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
