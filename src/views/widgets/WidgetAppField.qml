import QtQuick
import GuestScreen.Widgets

// A borderless one-line text field, text centred, with a thin line under it and an error
// text above it, right-aligned, faded in while there is an error to show.
Item {
    id: field

    property string hint
    // The edited text (the controller).
    property alias text: input.text
    property string errorText
    property bool isError: false
    property font textFont: KitStyle.fieldFont
    property color textColor: KitStyle.fieldTextColor
    property font hintFont: KitStyle.fieldFont
    property color hintColor: KitStyle.fieldHintColor
    property color lineColor: KitStyle.dividerColor
    readonly property bool focused: input.activeFocus
    readonly property bool errorShown: isError && errorText.length > 0
    readonly property alias input: input

    // Every edit.
    signal edited(string text)

    implicitWidth: 300
    implicitHeight: column.implicitHeight

    function forceInputFocus() {
        input.forceActiveFocus()
    }

    Column {
        id: column
        width: parent.width

        Text {
            objectName: "fieldError"
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: field.errorText
            font: KitStyle.fieldMessageFont
            color: field.isError ? KitStyle.fieldErrorTextColor : KitStyle.fieldNoteTextColor
            opacity: field.errorShown ? 1 : 0

            Behavior on opacity {
                NumberAnimation {
                    duration: 400
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(input.implicitHeight, hintText.implicitHeight)

            TextInput {
                id: input
                objectName: "fieldInput"
                anchors.fill: parent
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                font: field.textFont
                color: field.textColor
                clip: true
                cursorDelegate: Rectangle {
                    width: 2
                    color: field.textColor
                    visible: input.activeFocus
                }
                onTextEdited: field.edited(text)
            }

            Text {
                id: hintText
                objectName: "fieldHint"
                textFormat: Text.PlainText
                anchors.fill: parent
                visible: input.text.length === 0
                text: PlumeDesign.upperCase ? field.hint.toUpperCase() : field.hint
                font: field.hintFont
                color: field.hintColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        WidgetAppDivider {
            objectName: "fieldLine"
            width: parent.width
            thickness: 1
            color: field.isError ? KitStyle.fieldLineErrorColor : (input.activeFocus ? KitStyle.fieldLineFocusColor : field.lineColor)
        }
    }
}
