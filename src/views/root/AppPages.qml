import QtQuick
import QtQuick.Controls

// The pages pushed above the home screen (the debug screens), made on the first push: the
// guest's start never loads Qt Quick Controls. The bottom entry stands for the home screen,
// which lies under this stack, so depth counts it as the navigator always has.
StackView {
    id: pages
    objectName: "pageStackView"

    // "fade" or "slide", chosen by the caller of pushScreen for the next push.
    property string transitionKind: "fade"
    property bool hideExiting: false

    initialItem: Item {
        objectName: "homeSlot"
    }

    // The pushed page, or null when it could not be made.
    function pushPage(url, properties, transition, hideBelow) {
        transitionKind = transition
        hideExiting = hideBelow
        return push(url, properties)
    }

    function popPage() {
        if (depth > 1)
            pop()
    }

    pushEnter: Transition {
        NumberAnimation {
            property: "opacity"
            from: pages.transitionKind === "fade" ? 0 : 1
            to: 1
            duration: 300
        }
        NumberAnimation {
            property: "x"
            from: pages.transitionKind === "slide" ? pages.width : 0
            to: 0
            duration: pages.transitionKind === "slide" ? 300 : 0
            easing.type: Easing.OutCubic
        }
    }
    pushExit: Transition {
        PropertyAction {
            property: "visible"
            value: !pages.hideExiting
        }
    }
    popEnter: Transition {
        PropertyAction {
            property: "visible"
            value: true
        }
    }
    popExit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: pages.transitionKind === "fade" ? 0 : 1
            duration: 300
        }
        NumberAnimation {
            property: "x"
            from: 0
            to: pages.transitionKind === "slide" ? pages.width : 0
            duration: pages.transitionKind === "slide" ? 300 : 0
            easing.type: Easing.InCubic
        }
    }
}
