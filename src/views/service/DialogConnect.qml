import QtQuick
import GuestScreen.Widgets
import GuestScreen.Service

// The connection dialog's content: title, message, the code field and the button. The
// field has the keyboard when the dialog opens; Enter in it presses the button.
FocusScope {
    id: root
    objectName: "dialogConnectContent"

    // The frame, set by WidgetGeneralDialog.
    property Item dialog: null
    readonly property alias model: model
    readonly property real sw: DisplayScale.widthFactor
    readonly property real margin: model.margin * sw
    readonly property real maxContentWidth: (dialog ? dialog.maxFrameWidth : 800) - 2 * margin
    readonly property real contentWidth: Math.min(maxContentWidth, Math.max(
        model.minWidth * sw - 2 * margin, title.implicitWidth, message.implicitWidth))

    implicitWidth: contentWidth + 2 * margin
    implicitHeight: column.implicitHeight + 2 * margin

    DialogConnectModel {
        id: model
        onFocusReleased: field.input.focus = false
        onFocusRestored: field.forceInputFocus()
    }

    Column {
        id: column
        x: root.margin
        y: root.margin
        width: root.contentWidth
        spacing: 20

        Text {
            id: title
            objectName: "dialogConnectTitle"
            width: parent.width
            text: model.title
            font: KitStyle.alertTitleFont
            color: KitStyle.alertTitleColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            maximumLineCount: model.titleMaxLines
            elide: Text.ElideRight
        }

        Text {
            id: message
            objectName: "dialogConnectMessage"
            width: parent.width
            text: model.message
            font: KitStyle.alertMessageFont
            color: KitStyle.alertMessageColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        WidgetAppField {
            id: field
            objectName: "dialogConnectField"
            width: parent.width
            hint: model.hint
            errorText: model.errorText
            isError: model.errorCode
            onEdited: text => model.setCode(text)
            // The field is the scope's focus: it has the keyboard when the dialog opens.
            Component.onCompleted: {
                input.focus = true
                input.activeFocusOnTab = true
                input.inputMethodHints = Qt.ImhNoAutoUppercase | Qt.ImhPreferLatin
            }

            Connections {
                target: field.input
                function onAccepted() {
                    model.submit()
                }
            }
        }

        WidgetAppButton {
            id: button
            objectName: "dialogConnectButton"
            width: parent.width
            height: KitStyle.alertButtonHeight
            text: model.buttonText
            isEnabled: model.buttonEnabled
            action: function () {
                model.submit()
            }
        }
    }
}
