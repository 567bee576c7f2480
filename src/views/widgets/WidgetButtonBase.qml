import QtQuick
import GuestScreen.Widgets

// What both kit buttons share: the tap wrapper and the busy rule. `action` may return a
// promise; the button takes no taps until it has settled. A failure is passed on through
// `failed`.
HapticWidget {
    id: button

    property string text
    property bool isEnabled: true
    // The tap's action: a function, optionally returning a promise (thenable).
    property var action: null
    readonly property bool busy: guard.busy
    readonly property string shownText: PlumeDesign.upperCase ? text.toUpperCase() : text
    readonly property alias tapGuard: guard

    // An accepted tap, just before the action runs.
    signal triggered
    signal failed(var error)

    active: isEnabled
    implicitHeight: KitStyle.alertButtonHeight
    onTapped: run()
    // A physical keyboard reaches it with Tab and presses it with Enter or Space.
    activeFocusOnTab: isEnabled
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            button.tap()
        }
    }

    function run() {
        if (!guard.begin())
            return
        button.triggered()
        let result
        try {
            result = button.action ? button.action() : undefined
        } catch (error) {
            guard.end()
            button.failed(error)
            return
        }
        if (result && typeof result.then === "function") {
            result.then(function () {
                guard.end()
            }, function (error) {
                guard.end()
                button.failed(error)
            })
        } else {
            guard.end()
        }
    }

    WidgetTapGuard {
        id: guard
        enabled: button.isEnabled
    }
}
