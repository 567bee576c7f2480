import QtQuick
import GuestScreen.Widgets
import GuestScreen.Order
import GuestScreen.Service
import GuestScreen.Debug
import GuestScreen.Promo
import GuestScreen.Home

// The guest's home screen: the idle view, or the order layout (client or anonymous panel
// over the promotion bar on the left, the order on the right) with the payment dialog over
// it while the terminal is at payment or the order is closed. A double tap shows the service
// buttons for 5 seconds.
Item {
    id: screen
    objectName: "screenHome"

    readonly property color backgroundColor: homeModel.backgroundColor
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor

    HomeViewModel {
        id: homeModel
    }

    Component.onCompleted: homeModel.attach(screen)

    // The debug overlay's data source.
    function onDebugTap() {
        return homeModel.onDebugTap()
    }

    WidgetAppScaffold {
        objectName: "homeScaffold"
        property string key: "HomeScreen_ScaffoldKey"
        anchors.fill: parent
        backgroundColor: homeModel.backgroundColor

        Loader {
            id: idle
            objectName: "widgetIdlePlace"
            anchors.fill: parent
            active: homeModel.showIdle
            sourceComponent: WidgetIdle {
                // Every picture failed: choose again (the order layout).
                onPicturesGone: homeModel.rebuild()
            }
        }

        Loader {
            id: layout
            objectName: "homeOrderLayoutLoader"
            anchors.fill: parent
            active: !homeModel.showIdle
            sourceComponent: orderLayout
        }
    }

    Component {
        id: orderLayout

        Item {
            objectName: "homeOrderLayout"

            Row {
                anchors.fill: parent

                Rectangle {
                    id: leftPanel
                    objectName: "homeLeftPanel"
                    width: Math.round(parent.width * homeModel.leftRatio)
                    height: parent.height
                    color: homeModel.panelColor

                    Column {
                        anchors.fill: parent
                        anchors.leftMargin: 20 * screen.sw
                        anchors.rightMargin: 20 * screen.sw
                        anchors.topMargin: 20 * screen.sh
                        anchors.bottomMargin: 20 * screen.sh
                        spacing: 20 * screen.sh

                        Loader {
                            id: clientPlace
                            objectName: "homeClientPlace"
                            width: parent.width
                            height: item && item.visible ? item.implicitHeight : 0
                            sourceComponent: homeModel.hasClient ? clientPanel : anonymPanel
                        }

                        WidgetPromoBar {
                            objectName: "widgetPromoBar"
                            visible: homeModel.showPromoBar
                            width: parent.width
                            height: parent.height - y
                            revision: homeModel.revision
                        }
                    }
                }

                WidgetOrder {
                    id: order
                    opacity: homeModel.orderFiguresOpacity
                    width: parent.width - leftPanel.width
                    height: parent.height
                    showServiceButtons: homeModel.showServiceButtons
                    revision: homeModel.revision
                    // The PIN's result goes back to the panel, if it is still there.
                    onDialogRequested: (name, isCancelable) => ServiceDialogs.openByName(name, isCancelable, function (result) {
                        if (order)
                            order.viewModel.onPinResult(String(result))
                    })
                    onDebugScreenRequested: debugScreenPlace.requested()
                }
            }

            Loader {
                objectName: "dialogPaymentPlace"
                anchors.fill: parent
                z: 5
                active: homeModel.showPayment
                sourceComponent: DialogPayment {
                    revision: homeModel.revision
                    figuresOpacity: homeModel.orderFiguresOpacity
                }
            }

            // The order is not current (the link is down): a short line, never an alert. It
            // stands at the foot of the left panel, so it hides none of the order's figures.
            Rectangle {
                objectName: "orderStaleNotice"
                visible: homeModel.orderStale
                z: 6
                x: Math.round((leftPanel.width - width) / 2)
                anchors.bottom: parent.bottom
                anchors.bottomMargin: homeModel.orderStaleBottom * screen.sh
                readonly property real padH: homeModel.orderStalePaddingH * screen.sw
                width: Math.min(leftPanel.width * 0.9, staleText.implicitWidth + 2 * padH)
                height: staleText.height + 2 * homeModel.orderStalePaddingV * screen.sh
                radius: homeModel.orderStaleRadius * screen.sh
                color: homeModel.orderStaleBackground

                Text {
                    id: staleText
                    objectName: "orderStaleNoticeText"
                    anchors.centerIn: parent
                    width: parent.width - 2 * parent.padH
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: homeModel.orderStaleNotice
                    font: homeModel.orderStaleFont
                    color: homeModel.orderStaleTextColor
                    textFormat: Text.PlainText
                }
            }

            // Above everything, passing every press on: the list and buttons below still
            // get their taps.
            WidgetDoubleTapDetector {
                objectName: "homeDoubleTap"
                anchors.fill: parent
                z: 10
                onDoubleTapped: homeModel.onDoubleTap()
            }
        }
    }

    Component {
        id: clientPanel
        WidgetClient {
            revision: homeModel.revision
        }
    }
    Component {
        id: anonymPanel
        WidgetAnonym {
            revision: homeModel.revision
        }
    }

    // The debug icon over the whole screen, with this screen's data.
    DebugOverlay {
        anchors.fill: parent
        z: 20
        payloadGetter: screen.onDebugTap
    }

    // Opens the debug screen for the order panel's debug button.
    Item {
        id: debugScreenPlace
        objectName: "screenDebug"
        // The title bar's debug button has already asked for the PIN.
        function requested() {
            PlumeDebug.showDebugScreen()
        }
    }
}
