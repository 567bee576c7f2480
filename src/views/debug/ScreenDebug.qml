import QtQuick
import QtQuick.Controls
import GuestScreen.Widgets
import GuestScreen.Debug

// The technician's debug screen: the log viewer, the design overrides and the configuration
// source, the design overlay tool, slow requests, the log file and the reset. Fixed texts.
Rectangle {
    id: screen
    objectName: "screenDebug"
    readonly property ScreenDebugModel debugModel: debugModel
    color: "#212121"

    ScreenDebugModel {
        id: debugModel
    }
    Component.onCompleted: debugModel.open()

    component Choice: Rectangle {
        id: choice
        property string label
        property bool selected
        signal chosen
        objectName: "debugChoice_" + label
        width: choiceText.implicitWidth + 24
        height: 36
        radius: 6
        color: selected ? "red" : Qt.rgba(1, 1, 1, 0.08)
        Text {
            id: choiceText
            anchors.centerIn: parent
            text: choice.label
            textFormat: Text.PlainText
            color: "white"
            font.family: "Roboto"
            font.pixelSize: 16
        }
        TapHandler {
            onTapped: choice.chosen()
        }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: "white"
        font.family: "Roboto"
        font.pixelSize: 16
    }

    Flickable {
        id: flick
        objectName: "debugScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: flick.width
            y: 20
            spacing: 20

            DebugBackButton {
                x: 20
            }

            Rectangle {
                objectName: "debugLogsButton"
                x: 20
                width: logsText.implicitWidth + 40
                height: 56
                radius: 8
                color: "red"
                Text {
                    id: logsText
                    anchors.centerIn: parent
                    text: "Логи"
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: "Roboto"
                    font.pixelSize: 30
                }
                TapHandler {
                    onTapped: PlumeDebug.openLogs(debugModel.logFilters)
                }
            }

            DebugSection {
                title: "Конфиг"

                Caption {
                    objectName: "debugCurrentPreset"
                    text: "Current preset: " + debugModel.currentPreset
                }
                Row {
                    spacing: 8
                    Repeater {
                        model: debugModel.presetChoices
                        delegate: Choice {
                            required property string modelData
                            label: modelData
                            selected: debugModel.selectedPreset === modelData
                            onChosen: debugModel.choosePreset(modelData)
                        }
                    }
                }
                Caption {
                    objectName: "debugCurrentTheme"
                    text: "Current theme: " + debugModel.currentTheme
                }
                Row {
                    spacing: 8
                    Repeater {
                        model: debugModel.themeChoices
                        delegate: Choice {
                            required property string modelData
                            label: modelData
                            selected: debugModel.selectedTheme === modelData
                            onChosen: debugModel.chooseTheme(modelData)
                        }
                    }
                }
                DebugSwitch {
                    objectName: "debugUseDefaultConfig"
                    text: "Использовать стандартный конфиг"
                    checked: debugModel.useDefaultConfig
                    onToggled: debugModel.setUseDefaultConfig(checked)
                }
                Column {
                    objectName: "debugLoadControls"
                    visible: debugModel.showLoadControls
                    width: parent.width
                    spacing: 8
                    DebugTextField {
                        id: urlField
                        objectName: "debugUrl"
                        width: parent.width
                        label: "Url"
                        text: debugModel.url
                        inputMethodHints: Qt.ImhUrlCharactersOnly
                    }
                    DebugTextField {
                        id: secretField
                        objectName: "debugSecret"
                        width: parent.width
                        label: "Secret"
                        text: debugModel.secret
                        echoMode: TextInput.Password
                    }
                    DebugTextButton {
                        objectName: "debugLoadConfig"
                        text: "Загрузить конфиг"
                        onClicked: debugModel.loadConfig(urlField.text, secretField.text)
                    }
                    DebugTextButton {
                        objectName: "debugUseBuiltIn"
                        visible: debugModel.showUseBuiltIn
                        text: "Использовать встроенный конфиг"
                        onClicked: debugModel.useBuiltInConfig()
                    }
                }
            }

            DebugSection {
                title: "Figma"
                WidgetDebugFigma {
                    width: parent.width
                }
            }

            DebugSection {
                title: "Замедление запросов"
                DebugSwitch {
                    objectName: "debugSlowRequests"
                    text: "Замедлять запросы"
                    checked: debugModel.slowRequests
                    onToggled: debugModel.setSlowRequests(checked)
                }
                DebugTextField {
                    objectName: "debugSlowUrl"
                    width: parent.width
                    label: "url или его часть"
                    text: debugModel.slowRequestsUrl
                    onEdited: text => debugModel.setSlowRequestsUrl(text)
                }
                DebugTextField {
                    objectName: "debugSlowMs"
                    width: parent.width
                    label: "Миллисекунды (1сек = 1000мс)"
                    text: debugModel.slowRequestsMs
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEdited: text => debugModel.setSlowRequestsMs(text)
                }
            }

            DebugSection {
                title: "Разное"
                DebugSwitch {
                    objectName: "debugShowIcon"
                    text: "Показывать иконку отладки (до перезапуска)"
                    checked: debugModel.debugIconShown
                    onToggled: debugModel.setDebugIconShown(checked)
                }
                DebugSwitch {
                    objectName: "debugSavedLogs"
                    text: "Сохранять логи в файл"
                    checked: debugModel.savedLogsInFile
                    onToggled: debugModel.switchSavedLogsInFile()
                }
                DebugTextButton {
                    objectName: "debugReset"
                    text: "Сбросить"
                    onClicked: debugModel.reset()
                }
            }
        }
    }
}
