import QtQuick
import GuestScreen.Widgets
import GuestScreen.Promo

// One promotion page in the active variant: the picture (or the placeholder), the tags and
// the fitted name. A picture that fails is reported to `failed` and the placeholder shows.
Rectangle {
    id: promo
    objectName: "widgetPromo"

    property var promotion: ({})
    property bool isSingle: false
    readonly property alias model: vm
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor
    readonly property bool pictureFailed: picture.status === Image.Error
    signal failed(string url)

    WidgetPromoModel {
        id: vm
        promotion: promo.promotion
        isSingle: promo.isSingle
        pageSize: Qt.size(promo.width, promo.height)
        pictureArea: Qt.rect(pictureBox.x, pictureBox.y, pictureBox.width, pictureBox.height)
        // The shown picture's own size; none while it loads.
        pictureSize: picture.status === Image.Ready
                     ? Qt.size(picture.implicitWidth, picture.implicitHeight)
                   : (picture.status === Image.Null || picture.status === Image.Error)
                     && stub.status === Image.Ready
                     ? Qt.size(stub.implicitWidth, stub.implicitHeight) : Qt.size(0, 0)
        // Read through the variant's own item, never the model: writing these tells the model.
        nameBox: {
            const name = basicColumn.visible ? basicName
                       : classicName.parent.visible ? classicName : modernName
            const box = name.parent
            return Qt.rect(content.x + box.x + name.x, content.y + box.y + name.y,
                           name.width, name.contentHeight)
        }
        tagsBox: modernColumn.visible
                 ? Qt.rect(content.x + modernColumn.x + modernTags.x,
                           content.y + modernColumn.y + modernTags.y,
                           modernTags.width, modernTags.height)
                 : Qt.rect(0, 0, 0, 0)
    }
    Connections {
        target: PlumeDesign
        function onChanged() { vm.rebuild() }
    }

    color: vm.backgroundColor
    Accessible.role: Accessible.StaticText
    Accessible.name: vm.name

    Item {
        id: pictureBox
        anchors.fill: parent
        anchors.margins: vm.variant === WidgetPromoModel.Modern ? 10 * promo.sw : 0
        clip: true

        // Fitted to the width at the bottom centre: artwork keeps its sides.
        Image {
            id: picture
            objectName: "promoPicture"
            readonly property rect fitted: vm.fitWidthBottom(
                Qt.size(pictureBox.width, pictureBox.height), Qt.size(implicitWidth, implicitHeight))
            x: fitted.x
            y: fitted.y
            width: fitted.width
            height: fitted.height
            visible: vm.imageUrl.length > 0 && status === Image.Ready
            source: vm.imageUrl
            asynchronous: true
            fillMode: Image.Stretch
            sourceSize.width: Math.max(1, Math.round(pictureBox.width))
            onStatusChanged: {
                if (status === Image.Error)
                    promo.failed(vm.imageUrl)
            }
        }
        WidgetShimmerPlaceholder {
            anchors.fill: parent
            visible: picture.status === Image.Loading
        }
        WidgetPromoStub {
            id: stub
            objectName: "promoStub"
            anchors.fill: parent
            visible: vm.imageUrl.length === 0 || picture.status === Image.Error
            stubSource: vm.stubSource
        }
    }

    WidgetPromoImageToneClassic {
        anchors.fill: parent
        visible: vm.variant === WidgetPromoModel.Classic
        baseColor: vm.toneBaseColor
        gradientColor: vm.toneGradientColor
    }

    // Modern: the shade over the top of the page, opaque black at its top edge.
    Rectangle {
        anchors.fill: pictureBox
        anchors.bottomMargin: pictureBox.height * (1 - 63 / 110)
        visible: vm.variant === WidgetPromoModel.Modern
        gradient: Gradient {
            GradientStop { position: 0; color: vm.shadeColor }
            GradientStop { position: 1; color: vm.shadeEndColor }
        }
    }

    // Classic frame: along the top and down both sides, two short bottom strokes.
    Item {
        anchors.fill: parent
        anchors.margins: 20 * promo.sw
        visible: vm.variant === WidgetPromoModel.Classic
        Rectangle { width: parent.width; height: 1.5; color: vm.frameColor }
        Rectangle { width: 1.5; height: parent.height; color: vm.frameColor }
        Rectangle { x: parent.width - 1.5; width: 1.5; height: parent.height; color: vm.frameColor }
        Rectangle { y: parent.height - 1.5; width: 100 * promo.sw; height: 1.5; color: vm.frameColor }
        Rectangle {
            x: parent.width - width; y: parent.height - 1.5
            width: 100 * promo.sw; height: 1.5; color: vm.frameColor
        }
    }

    // Modern marks in the corners and along the sides.
    Item {
        anchors.fill: pictureBox
        visible: vm.variant === WidgetPromoModel.Modern
        Rectangle { width: 45 * promo.sw; height: 2; color: vm.markColor }
        Rectangle { x: parent.width - width; width: 45 * promo.sw; height: 2; color: vm.markColor }
        Rectangle { width: 2; height: parent.height; color: vm.markColor }
        Rectangle { x: parent.width - 2; width: 2; height: parent.height; color: vm.markColor }
        Rectangle { y: parent.height - 1.5; width: 20 * promo.sw; height: 1.5; color: vm.markColor }
        Rectangle {
            x: parent.width - width; y: parent.height - 2
            width: 20 * promo.sw; height: 2; color: vm.markColor
        }
    }

    Component {
        id: tagBox
        Rectangle {
            required property var modelData
            height: vm.tagHeight * promo.sh
            width: Math.min(tagText.implicitWidth + 2 * (vm.variant === WidgetPromoModel.Modern ? 10 : 5) * promo.sw,
                            content.width)
            radius: vm.variant === WidgetPromoModel.Modern ? 0 : 4
            color: modelData.fill
            border.width: vm.variant === WidgetPromoModel.Modern ? 2 : 0
            border.color: modelData.border
            Text {
                id: tagText
                objectName: "promoTag"
                anchors.fill: parent
                anchors.leftMargin: (vm.variant === WidgetPromoModel.Modern ? 10 : 5) * promo.sw
                anchors.rightMargin: anchors.leftMargin
                verticalAlignment: Text.AlignVCenter
                text: parent.modelData.text
                textFormat: Text.PlainText
                font: vm.tagFont
                color: parent.modelData.textColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 20 * promo.sw
        anchors.rightMargin: 20 * promo.sw

        // Basic: tags on top, the name under them, left-aligned.
        Column {
            id: basicColumn
            visible: vm.variant === WidgetPromoModel.Basic
            anchors.fill: parent
            anchors.topMargin: 20 * promo.sh
            spacing: 10 * promo.sh
            Row {
                id: basicTags
                spacing: 5 * promo.sw
                height: vm.tags.length > 0 ? vm.tagHeight * promo.sh : 0
                Repeater { model: vm.variant === WidgetPromoModel.Basic ? vm.tags : []; delegate: tagBox }
            }
            WidgetPromoName {
                id: basicName
                objectName: "promoName"
                backdrops: vm.nameBackdrops
                width: parent.width
                height: Math.max(0, parent.height - basicTags.height - parent.spacing
                                 - vm.nameBottomGap * promo.sh)
                name: vm.variant === WidgetPromoModel.Basic ? vm.name : ""
                maxLines: vm.maxLines
                revision: PlumeDesign.revision
            }
        }

        // Classic: right-aligned tags, the centred name below.
        Item {
            visible: vm.variant === WidgetPromoModel.Classic
            anchors.fill: parent
            Row {
                id: classicTags
                y: (30 + 5) * promo.sh
                anchors.right: parent.right
                anchors.rightMargin: 15 * promo.sw
                spacing: 0
                height: vm.tags.length > 0 ? vm.tagHeight * promo.sh : 0
                Repeater { model: vm.variant === WidgetPromoModel.Classic ? vm.tags : []; delegate: tagBox }
            }
            WidgetPromoName {
                id: classicName
                objectName: "promoName"
                backdrops: vm.nameBackdrops
                x: 25 * promo.sw
                y: classicTags.y + classicTags.height + 25 * promo.sh
                width: parent.width - 50 * promo.sw
                height: Math.max(0, parent.height - y - 60 * promo.sh)
                name: vm.variant === WidgetPromoModel.Classic ? vm.name : ""
                maxLines: vm.maxLines
                revision: PlumeDesign.revision
            }
        }

        // Modern: the centred name, the tags one under the other.
        Column {
            id: modernColumn
            visible: vm.variant === WidgetPromoModel.Modern
            anchors.fill: parent
            anchors.topMargin: 30 * promo.sh
            spacing: 10 * promo.sh
            WidgetPromoName {
                id: modernName
                objectName: "promoName"
                backdrops: vm.nameBackdrops
                x: 35 * promo.sw
                width: parent.width - 70 * promo.sw
                // As tall as the fitted name; it never pushes the tags and the bottom gap out.
                maxHeight: Math.max(0, parent.height - 30 * promo.sh - parent.spacing
                                    - modernTags.implicitHeight)
                name: vm.variant === WidgetPromoModel.Modern ? vm.name : ""
                maxLines: vm.maxLines
                revision: PlumeDesign.revision
            }
            Column {
                id: modernTags
                objectName: "promoModernTags"
                x: 35 * promo.sw
                spacing: vm.tagGap * promo.sh
                Repeater { model: vm.variant === WidgetPromoModel.Modern ? vm.tags : []; delegate: tagBox }
            }
        }
    }
}
