import QtQuick
import GuestScreen.Order

// A number that counts from its previous value to the new one along the ease curve.
OrderText {
    id: counter
    objectName: "widgetAnimatedCounter"

    property real value: 0
    property string prefix
    property string suffix
    property string separator: " "
    property int decimals: 0
    property int duration: 2000
    property real current: counterState.value
    readonly property alias begin: counterState.begin

    // Shown for the first time: the value at once, whatever the bindings passed through.
    Component.onCompleted: counterState.start(counter.value)

    text: counterState.format(current, decimals, separator, prefix, suffix)

    AnimatedCounterModel {
        id: counterState
        value: counter.value
        onValueChanged: {
            animation.stop()
            animation.from = counterState.begin
            animation.to = counterState.value
            counter.current = counterState.begin
            animation.start()
        }
    }

    NumberAnimation {
        id: animation
        target: counter
        property: "current"
        duration: counter.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1]
    }
}
