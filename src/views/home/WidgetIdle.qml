import QtQuick
import GuestScreen.Widgets
import GuestScreen.Promo
import GuestScreen.Debug
import GuestScreen.Home

// Between orders: the greeting pictures full screen, one every 6 seconds, with the slide
// indicator. Page i shows picture i mod n; pictures that fail drop out, and when none is
// left the home screen goes back to the order layout (`picturesGone`).
Item {
    id: idle
    objectName: "widgetIdle"

    readonly property alias viewModel: vm
    readonly property real sh: DisplayScale.heightFactor
    signal picturesGone

    WidgetIdleModel {
        id: vm
        onJumpRequested: page => {
            slide.stop()
            pages.contentX = page * pages.width
        }
        onAnimateRequested: (page, durationMs) => {
            slide.stop()
            slide.from = pages.contentX
            slide.to = page * pages.width
            slide.duration = durationMs
            slide.start()
        }
        onPicturesGone: idle.picturesGone()
    }

    Component.onDestruction: vm.dispose()

    Rectangle {
        anchors.fill: parent
        color: vm.backgroundColor
        visible: vm.count > 0
    }

    // Every picture starts loading at once, so the next slide is ready when it comes.
    Repeater {
        model: vm.images
        Image {
            required property string modelData
            visible: false
            asynchronous: true
            source: modelData
            onStatusChanged: {
                if (status === Image.Error)
                    vm.onImageShowFailed(modelData, "Image.Error")
            }
        }
    }

    ListView {
        id: pages
        objectName: "idlePages"
        anchors.fill: parent
        visible: vm.count > 0
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        interactive: false
        cacheBuffer: 0
        // Pages run upward from 0; the model keeps them below n + 2, so this is never reached.
        // No pages before the view has a width: zero-wide pages would all be made at once.
        model: vm.count > 0 && width > 0 ? 100000 : 0
        onContentXChanged: vm.onPageChanged(width > 0 ? contentX / width : 0)

        delegate: Item {
            id: page
            required property int index
            readonly property string address: vm.count > 0 ? vm.images[index % vm.count] : ""
            width: pages.width
            height: pages.height

            Image {
                objectName: "idlePicture"
                anchors.fill: parent
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                source: page.address
                visible: status === Image.Ready
                onStatusChanged: {
                    if (status === Image.Error)
                        vm.onImageBuildFailed(page.address, "Image.Error")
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

    WidgetSliderIndicator {
        objectName: "idleIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: vm.indicatorRaise * idle.sh
        count: vm.count
        current: vm.currentIndex
    }

    // The debug icon over the slides (none while there are none): no values to show, only
    // which view this is.
    DebugOverlay {
        objectName: "idleDebugOverlay"
        anchors.fill: parent
        z: 20
        visible: vm.count > 0
        payloadGetter: function () {
            return vm.onDebugTap()
        }
    }
}
