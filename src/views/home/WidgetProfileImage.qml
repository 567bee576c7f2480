import QtQuick
import GuestScreen.Home

// The client's round avatar: the picture, or the design's placeholder when there is none or
// it fails to load.
Item {
    id: avatar
    objectName: "widgetProfileImage"

    property int revision: 0
    readonly property alias viewModel: vm
    readonly property bool showsPicture: picture.status === WidgetCircleImage.Ready
                                         || picture.status === WidgetCircleImage.Loading

    WidgetProfileImageModel {
        id: vm
    }
    onRevisionChanged: vm.rebuild()

    WidgetCircleImage {
        id: placeholder
        objectName: "profilePlaceholder"
        anchors.fill: parent
        visible: !avatar.showsPicture
        source: vm.placeholderUrl
        tint: vm.placeholderTint
        background: vm.placeholderBackground
    }

    WidgetCircleImage {
        id: picture
        objectName: "profilePicture"
        anchors.fill: parent
        visible: status === WidgetCircleImage.Ready
        source: vm.imageUrl
    }
}
