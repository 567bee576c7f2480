import QtQuick
import GuestScreen.Widgets
import GuestScreen.Recommendation
import GuestScreen.Promo

// The promotion bar: recommended dishes four to a page, then one page per promotion, one
// every 6 seconds, with the slide indicator. Page i shows slide i mod n.
Item {
    id: bar
    objectName: "widgetPromoBar"

    property int revision: 0
    readonly property alias viewModel: vm
    readonly property alias pager: pages
    readonly property alias nameGroup: group

    WidgetPromoBarModel {
        id: vm
        // A jump goes straight to its page: the view never walks the pages in between.
        onJumpRequested: page => {
            slide.stop()
            pages.positionViewAtIndex(page, ListView.Beginning)
        }
        onAnimateRequested: (page, durationMs) => {
            slide.stop()
            slide.from = pages.contentX
            slide.to = pages.originX + page * pages.width
            slide.duration = durationMs
            slide.start()
        }
    }
    onRevisionChanged: vm.rebuild()
    Connections {
        target: DisplayScale
        function onChanged() { vm.rebuild() }
    }
    Connections {
        target: PlumeDesign
        function onChanged() { vm.rebuild() }
    }
    Component.onDestruction: vm.dispose()

    WidgetAutoSizeGroup {
        id: group
    }

    // Pictures start loading ahead of their slides.
    Repeater {
        model: vm.slides
        Item {
            required property var modelData
            visible: false
            Image {
                visible: false
                asynchronous: true
                source: parent.modelData.kind === "promotion" ? parent.modelData.imageUrl : ""
                sourceSize.width: Math.max(1, Math.round(vm.slideSide))
                onStatusChanged: {
                    if (status === Image.Error)
                        vm.onImageShowFailed(parent.modelData.imageUrl, "Image.Error")
                }
            }
        }
    }

    Item {
        id: frame
        objectName: "promoBarFrame"
        readonly property real side: Math.floor(Math.min(vm.slideSide, bar.width, bar.height))
        width: bar.width
        height: side
        anchors.bottom: parent.bottom
        visible: vm.count > 0

        ListView {
            id: pages
            objectName: "promoPages"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            interactive: vm.swipeable
            clip: true
            cacheBuffer: 0
            // No pages before the view has a size: zero-wide pages would all be made at once.
            model: width > 0 && height > 0 ? vm.pageCount : 0
            property bool positioned: false
            function place() {
                if (!positioned && width > 0 && vm.count > 0) {
                    positioned = true
                    positionViewAtIndex(vm.count > 1 ? vm.initialPage : 0, ListView.Beginning)
                }
            }
            onWidthChanged: place()
            onCountChanged: place()
            Component.onCompleted: place()
            onContentXChanged: {
                if (positioned && width > 0)
                    vm.onPageChanged((contentX - originX) / width)
            }
            onMovementEnded: vm.startAutoScroll()

            delegate: Item {
                id: page
                required property int index
                readonly property var slideData: vm.revision >= 0 && vm.count > 0 ? vm.slideAt(index) : null
                width: pages.width
                height: pages.height

                Item {
                    id: square
                    objectName: "promoSlide"
                    width: frame.side
                    height: frame.side
                    x: Math.round((parent.width - width) / 2)
                    anchors.bottom: parent.bottom
                    clip: true

                    Loader {
                        anchors.fill: parent
                        anchors.margins: vm.slideInset
                        active: page.slideData !== null
                        sourceComponent: page.slideData && page.slideData.kind === "promotion"
                                         ? promoPage : cardsPage
                        property var slideData: page.slideData
                    }
                    WidgetRoundedCorners {
                        objectName: "promoSlideCorners"
                        anchors.fill: parent
                        radius: vm.cornerRadius
                        color: vm.cornerColor
                    }
                }
            }
        }

        NumberAnimation {
            id: slide
            target: pages
            property: "contentX"
            easing.type: Easing.InOutQuad
        }

        // The page view's own edges, where a page in passage meets them.
        WidgetRoundedCorners {
            anchors.fill: parent
            radius: vm.cornerRadius
            color: vm.cornerColor
        }

        WidgetSliderIndicator {
            objectName: "promoIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: vm.indicatorRaise
            count: vm.count
            current: vm.currentIndex
        }
    }

    Component {
        id: promoPage
        WidgetPromo {
            promotion: parent ? parent.slideData : ({})
            isSingle: vm.isSinglePromotion
            radius: vm.cornerRadius
            onFailed: url => vm.onImageBuildFailed(url, "Image.Error")
        }
    }

    Component {
        id: cardsPage
        Item {
            id: cardsRoot
            objectName: "promoCardsPage"
            readonly property var slideData: parent ? parent.slideData : null
            readonly property var cards: slideData && slideData.cards ? slideData.cards : []
            readonly property var rows: slideData && slideData.rows ? slideData.rows : []
            readonly property bool single: slideData ? slideData.single === true : false
            readonly property real availableHeight: height - vm.cardsBottomInset
            readonly property real cardWidth: vm.cardWidthFor(cards.length, width, availableHeight)

            WidgetRecommendation {
                objectName: "promoSingleCard"
                visible: cardsRoot.single
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(0, (cardsRoot.availableHeight - height) / 2)
                width: cardsRoot.single ? cardsRoot.cardWidth : 0
                recommendation: cardsRoot.single ? cardsRoot.cards[0] : ({})
                isSingle: true
                cornerColor: vm.cornerColor
            }

            Column {
                visible: !cardsRoot.single
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: vm.cardsBottomInset
                spacing: vm.gapHeight

                Repeater {
                    model: cardsRoot.single ? [] : cardsRoot.rows
                    Row {
                        id: cardRow
                        objectName: "promoCardRow"
                        required property var modelData
                        required property int index
                        spacing: vm.gapWidth
                        Repeater {
                            model: cardRow.modelData
                            WidgetRecommendation {
                                required property var modelData
                                width: cardsRoot.cardWidth
                                recommendation: cardsRoot.cards[modelData]
                                autoSizeGroup: group
                                cornerColor: vm.cornerColor
                                property int cardIndex: modelData
                            }
                        }
                        // A single card keeps to the left of its row.
                        Item {
                            width: cardRow.modelData.length === 1 ? cardsRoot.cardWidth : 0
                            height: 1
                        }
                    }
                }
                // Two cards keep the geometry of four: an invisible row below them.
                Item {
                    visible: cardsRoot.slideData && cardsRoot.slideData.ghostRow === true
                    width: 2 * cardsRoot.cardWidth + vm.gapWidth
                    height: vm.cardHeightFor(cardsRoot.cardWidth)
                }
            }
        }
    }
}
