import QtQuick
import GuestScreen.Widgets
import GuestScreen.Service

// The settings PIN dialog's content. Below, the hidden field that takes the digits (it has
// the keyboard when the dialog opens; Enter presses the button); above it, the title, the
// error label, four digit cells with their underlines and the button.
FocusScope {
    id: root
    objectName: "dialogSettingsPinContent"

    // The frame, set by WidgetGeneralDialog.
    property Item dialog: null
    readonly property alias model: model
    readonly property real sw: DisplayScale.widthFactor
    readonly property real sh: DisplayScale.heightFactor
    readonly property real margin: model.margin * sw
    readonly property real maxContentWidth: (dialog ? dialog.maxFrameWidth : 800) - 2 * margin
    readonly property real contentWidth: Math.min(maxContentWidth, Math.max(
        model.minWidth * sw - 2 * margin, Math.min(title.implicitWidth, maxContentWidth)))

    implicitWidth: contentWidth + 2 * margin
    implicitHeight: column.implicitHeight + 2 * margin

    DialogSettingsPinModel {
        id: model
        onAccepted: {
            if (root.dialog)
                root.dialog.close("true")
        }
    }

    // Back from another application: the field takes the keyboard again.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (model.applicationStateChanged(Qt.application.state)) {
                codeInput.focus = false
                refocus.start()
            }
        }
    }

    Timer {
        id: refocus
        interval: 10
        onTriggered: codeInput.forceActiveFocus()
    }

    // The hidden field: the PIN's characters only through the mask, no selection by the pointer.
    TextInput {
        id: codeInput
        objectName: "code_input"
        x: root.margin
        y: model.inputTop * sh
        width: model.columnWidth * sw
        opacity: 0
        focus: true
        activeFocusOnTab: true
        selectByMouse: false
        inputMethodHints: (model.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone)
                          | Qt.ImhNoPredictiveText
        onTextEdited: {
            const shown = model.edit(text, cursorPosition)
            if (text !== shown.text)
                text = shown.text
            cursorPosition = shown.cursor
            model.select(text, selectionStart, selectionEnd)
        }
        onSelectionStartChanged: model.select(text, selectionStart, selectionEnd)
        onSelectionEndChanged: model.select(text, selectionStart, selectionEnd)
        onCursorPositionChanged: model.select(text, selectionStart, selectionEnd)
        onAccepted: model.submit()
    }

    Column {
        id: column
        x: root.margin
        y: root.margin
        width: root.contentWidth
        spacing: 20

        Text {
            id: title
            objectName: "dialogSettingsPinTitle"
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

        // A tap on the digits gives the hidden field the keyboard.
        Item {
            objectName: "dialogSettingsPinDigits"
            anchors.horizontalCenter: parent.horizontalCenter
            width: model.columnWidth * root.sw
            height: digitsColumn.implicitHeight

            TapHandler {
                onTapped: codeInput.forceActiveFocus()
            }

            Column {
                id: digitsColumn
                width: parent.width
                spacing: 6

                Text {
                    objectName: "dialogSettingsPinError"
                    width: parent.width
                    text: model.errorText
                    font: KitStyle.fieldMessageFont
                    color: model.errorColor
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: model.cellGap * root.sw

                    Repeater {
                        model: root.model.cells

                        Column {
                            objectName: "dialogSettingsPinCell"
                            width: root.model.cellWidth * root.sw
                            spacing: 4

                            Text {
                                objectName: "dialogSettingsPinDigit"
                                width: parent.width
                                text: modelData.digit
                                font: KitStyle.fieldFont
                                color: root.model.digitColor
                                horizontalAlignment: Text.AlignHCenter
                                textFormat: Text.PlainText
                            }

                            Rectangle {
                                objectName: "dialogSettingsPinLine"
                                width: parent.width
                                height: 1
                                color: modelData.lineColor
                            }
                        }
                    }
                }
            }
        }

        WidgetAppButton {
            objectName: "dialogSettingsPinButton"
            width: parent.width
            height: model.buttonHeight * root.sh
            text: model.buttonText
            action: function () {
                model.submit()
            }
        }
    }
}
