import QtQuick
import GuestScreen.Widgets

// The designed progress indicator: the design's preloader picture, or four dots in two
// columns turning once a second.
Item {
    id: indicator

    readonly property int mode: model.mode
    readonly property alias model: model

    implicitWidth: mode === WidgetProgressIndicatorModel.Picture ? picture.implicitWidth : dots.width
    implicitHeight: mode === WidgetProgressIndicatorModel.Picture ? picture.implicitHeight : dots.height

    WidgetProgressIndicatorModel {
        id: model
    }

    Item {
        id: dots
        objectName: "progressDots"
        anchors.centerIn: parent
        width: 2 * KitStyle.progressDotSize + KitStyle.progressDotGap
        height: width
        visible: model.mode === WidgetProgressIndicatorModel.Dots

        Grid {
            columns: 2
            spacing: KitStyle.progressDotGap

            Repeater {
                model: 4
                Rectangle {
                    width: KitStyle.progressDotSize
                    height: KitStyle.progressDotSize
                    radius: KitStyle.progressDotRound ? width / 2 : 0
                    color: KitStyle.progressDotColor
                }
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: dots.visible && indicator.visible
        }
    }

    Image {
        id: picture
        objectName: "progressPicture"
        anchors.centerIn: parent
        visible: model.mode === WidgetProgressIndicatorModel.Picture
        source: visible ? model.source : ""
        onStatusChanged: {
            if (status === Image.Error)
                model.pictureFailed("the picture does not decode")
        }
    }
}
