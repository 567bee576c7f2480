import QtQuick
import GuestScreen.Home

// The guest's home screen: the idle view or the order layout, chosen by its view-model.
Item {
    id: screen
    objectName: "screenHome"

    readonly property color backgroundColor: viewModel.backgroundColor

    HomeViewModel {
        id: viewModel
    }

    Rectangle {
        objectName: "homeBackground"
        anchors.fill: parent
        color: viewModel.backgroundColor
    }
}
