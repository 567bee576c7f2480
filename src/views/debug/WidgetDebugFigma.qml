import QtQuick
import GuestScreen.Debug

// The design overlay tool's settings: the mock-up link (every change loads it; the last one
// wins) and the switch that lays the picture over the screen.
Column {
    id: block
    objectName: "widgetDebugFigma"
    spacing: 8

    DebugTextField {
        id: link
        objectName: "debugFigmaLink"
        width: block.width
        label: "Ссылка на макет Figma (весь экран с рамкой)"
        inputMethodHints: Qt.ImhUrlCharactersOnly
        Component.onCompleted: text = ToolsFigma.getFigmaUrl()
        onEdited: text => ToolsFigma.setFigmaUrl(text)
    }
    DebugSwitch {
        objectName: "debugFigmaEnabled"
        text: "Накладывать макет"
        checked: ToolsFigma.enabled
        onToggled: ToolsFigma.enabled = checked
    }
}
