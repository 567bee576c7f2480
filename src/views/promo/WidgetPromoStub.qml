import QtQuick

// The placeholder picture of a promotion without a usable one: fitted to the width, at the
// bottom centre.
Image {
    objectName: "widgetPromoStub"
    property url stubSource
    source: stubSource
    fillMode: Image.PreserveAspectFit
    verticalAlignment: Image.AlignBottom
    horizontalAlignment: Image.AlignHCenter
    sourceSize.width: Math.max(1, Math.round(width))
    asynchronous: false
}
