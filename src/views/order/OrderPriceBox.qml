import QtQuick
import GuestScreen.Widgets

// The price and the currency sign, right-aligned in a box at least `minWidth` wide.
Item {
    id: box
    objectName: "orderPriceBox"

    readonly property bool isPriceBox: true
    property string price
    property string currency
    property real minWidth: 70
    property color textColor
    property color currencyColor: textColor
    property string fontKey: "small_2"

    width: Math.max(minWidth, priceText.implicitWidth + currencyText.implicitWidth)
    height: Math.max(priceText.implicitHeight, currencyText.implicitHeight)

    OrderText {
        id: currencyText
        objectName: "orderPriceCurrency"
        anchors.right: parent.right
        text: box.currency
        styleKey: box.fontKey
        color: box.currencyColor
    }
    OrderText {
        id: priceText
        objectName: "orderPriceText"
        anchors.right: currencyText.left
        text: box.price
        styleKey: box.fontKey
        color: box.textColor
    }
}
