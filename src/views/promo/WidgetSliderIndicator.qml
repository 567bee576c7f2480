import QtQuick
import GuestScreen.Widgets
import GuestScreen.Promo

// Which slide of a slide show is on screen: nothing for one slide, dots for 2 to 5, the text
// "i / n" for 6 or more. The owner places it and sets `count` and `current` (from 0).
Item {
    id: indicator
    objectName: "widgetSliderIndicator"

    property int count: 0
    property int current: 0
    readonly property alias model: vm
    readonly property real sf: DisplayScale.fontFactor

    implicitWidth: vm.form === WidgetSliderIndicatorModel.Dots ? dots.width
                 : vm.form === WidgetSliderIndicatorModel.Text ? textPill.width : 0
    implicitHeight: vm.form === WidgetSliderIndicatorModel.Dots ? dots.height
                  : vm.form === WidgetSliderIndicatorModel.Text ? textPill.height : 0
    width: implicitWidth
    height: implicitHeight

    WidgetSliderIndicatorModel {
        id: vm
        count: indicator.count
        current: indicator.current
    }

    Rectangle {
        id: dots
        objectName: "sliderIndicatorDots"
        visible: vm.form === WidgetSliderIndicatorModel.Dots
        color: vm.pillColor
        radius: vm.pillRadius * indicator.sf
        width: dotRow.width + 2 * vm.pillInset * indicator.sf
        height: dotRow.height + 2 * vm.pillInset * indicator.sf

        Row {
            id: dotRow
            anchors.centerIn: parent
            spacing: vm.dotGap * indicator.sf

            Repeater {
                model: dots.visible ? vm.count : 0
                Item {
                    width: vm.currentDotSize * indicator.sf
                    height: width
                    readonly property bool isCurrent: index === vm.current

                    Rectangle {
                        objectName: parent.isCurrent ? "sliderDotCurrent" : "sliderDot"
                        anchors.centerIn: parent
                        width: (parent.isCurrent ? vm.currentDotSize : vm.otherDotSize) * indicator.sf
                        height: width
                        radius: width / 2
                        color: parent.isCurrent ? vm.currentDotColor : vm.otherDotFill
                        border.width: parent.isCurrent ? 0 : vm.otherDotBorderWidth * indicator.sf
                        border.color: vm.otherDotBorder
                    }
                }
            }
        }
    }

    Rectangle {
        id: textPill
        objectName: "sliderIndicatorText"
        visible: vm.form === WidgetSliderIndicatorModel.Text
        color: vm.pillColor
        radius: vm.pillRadius * indicator.sf
        width: vm.textPillWidth * indicator.sf
        height: vm.textPillHeight * indicator.sf

        Text {
            anchors.centerIn: parent
            text: vm.text
            font: vm.textFont
            color: vm.textColor
            lineHeight: 1.0
            textFormat: Text.PlainText
        }
    }
}
