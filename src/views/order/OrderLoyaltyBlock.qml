import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order

// The loyalty tiles: promotions triggered and, when earning is on, the points to be earned;
// present tiles share the width. Nothing while loyalty is off.
Item {
    id: block

    property OrderViewModel viewModel
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor

    visible: viewModel ? viewModel.loyaltyVisible : false
    height: visible ? 90 * sh : 0

    Row {
        anchors.fill: parent
        spacing: 10 * block.sw
        readonly property real tileWidth: block.viewModel && block.viewModel.bonusTileVisible
                                          ? (width - spacing) / 2 : width

        OrderLoyaltyTile {
            objectName: "orderPromotionsTile"
            width: parent.tileWidth
            height: parent.height
            title: block.viewModel ? block.viewModel.promoTitle : ""
            titleLines: block.viewModel ? block.viewModel.promoTitleLines : 1
            background: block.viewModel ? block.viewModel.promoBackground : "transparent"
            textColor: block.viewModel ? block.viewModel.promoTextColor : "transparent"
            OrderText {
                objectName: "orderPromotionsValue"
                wholeLastLine: true
                text: block.viewModel ? block.viewModel.promoValue : ""
                styleKey: "medium"
                color: block.viewModel ? block.viewModel.promoValueColor : "transparent"
            }
        }

        OrderLoyaltyTile {
            objectName: "orderBonusTile"
            visible: block.viewModel ? block.viewModel.bonusTileVisible : false
            width: parent.tileWidth
            height: parent.height
            title: block.viewModel ? block.viewModel.bonusTitle : ""
            titleLines: block.viewModel ? block.viewModel.bonusTitleLines : 1
            background: block.viewModel ? block.viewModel.bonusBackground : "transparent"
            textColor: block.viewModel ? block.viewModel.bonusTextColor : "transparent"
            WidgetAnimatedCounter {
                objectName: "orderBonusValue"
                wholeLastLine: true
                value: block.viewModel ? block.viewModel.bonusValue : 0
                prefix: block.viewModel ? block.viewModel.bonusPrefix : ""
                separator: " "
                decimals: 0
                styleKey: "medium"
                color: block.viewModel ? block.viewModel.bonusValueColor : "transparent"
            }
        }
    }
}
