import QtQuick
import GuestScreen.Widgets

// The designed alert, the content of a dialog named "alert" (DialogNavigator.showAlert):
// the error label and title (title first in the basic variant), the message, the debug text
// and one or two buttons. The primary button closes it with `buttonTapResult` and then runs
// `buttonAction`; the secondary one closes it without a result. Everything follows the
// design while it is open. The keyboard starts on the primary button (Enter presses it);
// Tab moves to the secondary one.
FocusScope {
    id: alert
    objectName: "widgetAlert"

    property string title
    property string message
    property string debugMessage
    property bool isError: false
    property string buttonText
    property var buttonTapResult: undefined
    // Runs after the alert has closed from its primary button.
    property var buttonAction: null
    property string secondaryButtonText
    // The frame, set by WidgetGeneralDialog.
    property Item dialog: null

    readonly property bool titleFirst: KitStyle.alertTitleFirst
    readonly property real availableWidth: (dialog ? dialog.maxFrameWidth : 800) - 60
    readonly property real contentWidth: Math.min(availableWidth, Math.max(
        titleText.implicitWidth + 64,
        message.length > 0 ? KitStyle.alertMessageWidth : 0,
        isError ? errorTop.implicitWidth : 0,
        debugMessage.length > 0 ? debugText.implicitWidth : 0,
        primary.implicitWidth,
        secondaryLoader.item ? secondaryLoader.item.implicitWidth : 0))

    signal buttonTapped

    implicitWidth: contentWidth + 60
    implicitHeight: column.implicitHeight + 60

    function closeWith(result) {
        if (dialog)
            dialog.close(result)
    }

    function primaryTap() {
        closeWith(buttonTapResult)
        buttonTapped()
        if (buttonAction)
            return buttonAction()
        return undefined
    }

    WidgetAlertModel {
        id: model
    }

    Component.onCompleted: model.created(title, message, debugMessage)

    Column {
        id: column
        x: 30
        y: 30
        width: alert.contentWidth

        Text {
            id: errorTop
            objectName: "alertErrorLabelTop"
            textFormat: Text.PlainText
            width: parent.width
            visible: alert.isError && !alert.titleFirst
            text: model.errorLabelText()
            font: KitStyle.alertErrorFont
            color: KitStyle.alertErrorColor
            horizontalAlignment: KitStyle.alertErrorLeftAligned ? Text.AlignLeft : Text.AlignHCenter
        }

        Item {
            width: 1
            height: KitStyle.alertLabelGap
            visible: errorTop.visible
        }

        Text {
            id: titleText
            objectName: "alertTitle"
            textFormat: Text.PlainText
            x: 32
            width: parent.width - 64
            text: PlumeDesign.upperCase ? alert.title.toUpperCase() : alert.title
            font: KitStyle.alertTitleFont
            color: KitStyle.alertTitleColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 8
            elide: Text.ElideRight
        }

        Item {
            width: 1
            height: KitStyle.alertLabelGap
            visible: errorBottom.visible
        }

        Text {
            id: errorBottom
            objectName: "alertErrorLabelBottom"
            textFormat: Text.PlainText
            width: parent.width
            visible: alert.isError && alert.titleFirst
            text: model.errorLabelText()
            font: KitStyle.alertErrorFont
            color: KitStyle.alertErrorColor
            horizontalAlignment: KitStyle.alertErrorLeftAligned ? Text.AlignLeft : Text.AlignHCenter
        }

        Item {
            width: 1
            height: 10
            visible: alert.message.length > 0
        }

        Text {
            objectName: "alertMessage"
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(KitStyle.alertMessageWidth, parent.width)
            visible: alert.message.length > 0
            text: alert.message
            font: KitStyle.alertMessageFont
            color: KitStyle.alertMessageColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 10
            visible: alert.debugMessage.length > 0
        }

        Text {
            id: debugText
            objectName: "alertDebug"
            textFormat: Text.PlainText
            width: parent.width
            visible: alert.debugMessage.length > 0
            text: "DEBUG:\n" + alert.debugMessage
            font: KitStyle.alertDebugFont
            color: KitStyle.alertDebugColor
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WrapAnywhere
        }

        Item {
            width: 1
            height: 30
        }

        WidgetAppButton {
            id: primary
            objectName: "alertPrimaryButton"
            width: parent.width
            height: KitStyle.alertButtonHeight
            text: alert.buttonText.length > 0 ? alert.buttonText : model.acceptText()
            action: alert.primaryTap
            focus: true
        }

        Item {
            width: 1
            height: 10
            visible: alert.secondaryButtonText.length > 0
        }

        Loader {
            id: secondaryLoader
            width: parent.width
            height: item ? KitStyle.alertButtonHeight : 0
            active: alert.secondaryButtonText.length > 0
            sourceComponent: KitStyle.alertSecondaryOutlined ? outlinedSecondary : filledSecondary
        }
    }

    Component {
        id: outlinedSecondary
        WidgetAppButtonSecondary {
            objectName: "alertSecondaryButton"
            text: alert.secondaryButtonText
            borderColor: KitStyle.alertSecondaryColor
            textColor: KitStyle.alertSecondaryColor
            action: function () {
                alert.closeWith(undefined)
            }
        }
    }

    Component {
        id: filledSecondary
        WidgetAppButton {
            objectName: "alertSecondaryButton"
            text: alert.secondaryButtonText
            action: function () {
                alert.closeWith(undefined)
            }
        }
    }
}
