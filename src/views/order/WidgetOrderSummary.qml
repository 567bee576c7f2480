import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// The order sum, discount, points spent and the total to pay, as the summary model has
// worked them out.
Column {
    id: summary
    objectName: "widgetOrderSummary"

    property OrderSummaryModel model
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor

    Column {
        width: parent.width - 5 * summary.sw

        Item {
            objectName: "orderSummarySumRow"
            width: parent.width
            height: 20 * summary.sh
            OrderText {
                text: summary.model ? summary.model.sumLabel : ""
                anchors.verticalCenter: parent.verticalCenter
                styleKey: "small_2"
                color: summary.model ? summary.model.labelColor : "transparent"
            }
            OrderText {
                objectName: "orderSummarySum"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: summary.model ? summary.model.sumText + summary.model.currency : ""
                styleKey: "small_2"
                color: summary.model ? summary.model.labelColor : "transparent"
            }
        }
        Item { width: 1; height: 9 * summary.sh }
        WidgetAppDivider { width: parent.width }
        Item { width: 1; height: 9 * summary.sh }

        Item {
            objectName: "orderSummaryDiscountRow"
            width: parent.width
            height: 20 * summary.sh
            OrderText {
                text: summary.model ? summary.model.discountLabel : ""
                anchors.verticalCenter: parent.verticalCenter
                styleKey: "small_2"
                color: summary.model ? summary.model.labelColor : "transparent"
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                WidgetAnimatedCounter {
                    objectName: "orderSummaryDiscount"
                    value: summary.model ? summary.model.discountValue : 0
                    decimals: summary.model ? summary.model.discountDecimals : 0
                    prefix: summary.model ? summary.model.discountPrefix : ""
                    separator: " "
                    styleKey: "small_2"
                    color: summary.model ? summary.model.discountColor : "transparent"
                }
                OrderText {
                    text: summary.model ? summary.model.currency : ""
                    styleKey: "small_2"
                    color: summary.model ? summary.model.discountCurrencyColor : "transparent"
                }
            }
        }
        Item { width: 1; height: 10 * summary.sh }
        WidgetAppDivider { width: parent.width }
        Item { width: 1; height: 10 * summary.sh }

        Item {
            objectName: "orderSummaryPointsRow"
            width: parent.width
            height: 20 * summary.sh
            OrderText {
                text: summary.model ? summary.model.pointsLabel : ""
                anchors.verticalCenter: parent.verticalCenter
                styleKey: "small_2"
                color: summary.model ? summary.model.labelColor : "transparent"
            }
            OrderText {
                objectName: "orderSummaryPoints"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: summary.model ? summary.model.pointsText : ""
                styleKey: "small_2"
                color: summary.model ? summary.model.pointsColor : "transparent"
            }
        }
        Item { width: 1; height: 9 * summary.sh }
        WidgetAppDivider { width: parent.width }
        Item { width: 1; height: 9 * summary.sh }
    }

    // Inside the same right margin as the amounts above.
    Item {
        objectName: "orderSummaryTotalRow"
        width: parent.width - 5 * summary.sw
        height: Math.max(totalLabel.implicitHeight, totalValue.implicitHeight)
        OrderText {
            id: totalLabel
            objectName: "orderSummaryTotalLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: summary.model ? summary.model.totalLabel : ""
            styleKey: "medium"
            color: summary.model ? summary.model.totalColor : "transparent"
        }
        WidgetAnimatedCounter {
            id: totalValue
            objectName: "orderSummaryTotal"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            value: summary.model ? summary.model.totalValue : 0
            decimals: summary.model ? summary.model.totalDecimals : 0
            separator: summary.model ? summary.model.totalSeparator : "."
            suffix: summary.model ? summary.model.currency : ""
            styleKey: "medium"
            color: summary.model ? summary.model.totalColor : "transparent"
        }
    }
}
