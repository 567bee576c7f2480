import QtQuick
import GuestScreen.Widgets
import GuestScreen.Recommendation

// One recommended dish: picture, name (one size for the whole group), size and price.
// `width` decides every measure; the height follows the card's aspect ratio.
Rectangle {
    id: card
    objectName: "widgetRecommendation"

    property var recommendation: ({})
    property bool isSingle: false
    property WidgetAutoSizeGroup autoSizeGroup: null
    // The colour the card stands on: its corners are painted in it over the picture, as a
    // clip is only ever rectangular.
    property color cornerColor: "transparent"
    readonly property alias model: vm

    WidgetRecommendationModel {
        id: vm
        recommendation: card.recommendation
        isSingle: card.isSingle
        width: card.width
        autoSizeGroup: card.autoSizeGroup
    }
    Connections {
        target: PlumeDesign
        function onChanged() { vm.rebuild() }
    }

    implicitHeight: vm.height
    height: vm.height
    color: vm.backgroundColor
    radius: vm.radius
    clip: true

    Item {
        id: pictureArea
        objectName: "recommendationPicture"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        height: vm.pictureHeight

        Image {
            id: picture
            objectName: "recommendationImage"
            anchors.fill: parent
            visible: !vm.imageMissing && status === Image.Ready
            source: vm.imageSource
            asynchronous: true
            fillMode: vm.imageCover ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            verticalAlignment: Image.AlignBottom
            sourceSize.width: Math.max(1, Math.round(width))
            onStatusChanged: {
                if (status === Image.Error)
                    vm.onImageFailed()
            }
        }
        WidgetShimmerPlaceholder {
            anchors.fill: parent
            visible: !vm.imageMissing && picture.status === Image.Loading
        }
        WidgetDishPlaceholder {
            objectName: "recommendationPlaceholder"
            anchors.fill: parent
            visible: vm.imageMissing
        }
    }

    Text {
        id: nameText
        objectName: "recommendationName"
        anchors.top: pictureArea.bottom
        anchors.topMargin: vm.inset
        x: vm.inset
        width: card.width - 2 * vm.inset
        height: vm.nameHeight
        text: vm.displayName
        textFormat: Text.PlainText
        font: vm.nameFont
        color: vm.nameColor
        lineHeight: vm.nameLineHeight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Item {
        id: row
        objectName: "recommendationRow"
        x: vm.inset
        y: card.height - vm.inset - vm.bottomGap - vm.rowHeight
        width: card.width - 2 * vm.inset
        height: vm.rowHeight

        Text {
            id: sizeLabel
            objectName: "recommendationSize"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: vm.sizeText.length > 0
            width: Math.min(implicitWidth, parent.width / 2)
            text: vm.sizeText
            textFormat: Text.PlainText
            font: vm.rowFont
            color: vm.sizeColor
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            objectName: "recommendationPrices"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "recommendationPrice"
                text: vm.priceText
                textFormat: Text.PlainText
                font: vm.rowFont
                color: vm.priceColor
                maximumLineCount: 1
            }
            Text {
                objectName: "recommendationCurrency"
                text: vm.currencyText
                textFormat: Text.PlainText
                font: vm.rowFont
                color: vm.currencyColor
                maximumLineCount: 1
            }
        }
    }

    WidgetRoundedCorners {
        objectName: "recommendationCorners"
        anchors.fill: parent
        radius: vm.radius
        color: card.cornerColor
    }
}
