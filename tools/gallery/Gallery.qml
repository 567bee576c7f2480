import QtQuick
import GuestScreen.Widgets
import GuestScreen.Gallery

// Every kit control on the variant's page colour, with an alert drawn in place and the
// dialog layer above (the renderer opens the real alert there).
Item {
    id: gallery
    objectName: "gallery"
    width: 1280
    height: 900

    component Caption: Text {
        font: KitStyle.fieldMessageFont
        color: KitStyle.alertMessageColor
    }

    WidgetAppScaffold {
        anchors.fill: parent
        backgroundColor: KitStyle.dialogColor

        Row {
            x: 24
            y: 16
            spacing: 12

            Caption {
                anchors.verticalCenter: parent.verticalCenter
                text: Gallery.preset + " / " + Gallery.theme
                font: KitStyle.alertTitleFont
                color: KitStyle.alertTitleColor
            }

            Repeater {
                model: ["basic", "classic", "modern"]
                WidgetAppButtonSecondary {
                    width: 110
                    height: 36
                    text: modelData
                    action: function () {
                        Gallery.apply(modelData, Gallery.theme)
                    }
                }
            }

            Repeater {
                model: ["light", "dark"]
                WidgetAppButtonSecondary {
                    width: 90
                    height: 36
                    text: modelData
                    action: function () {
                        Gallery.apply(Gallery.preset, modelData)
                    }
                }
            }
        }

        Column {
            x: 24
            y: 72
            width: 560
            spacing: 14

            Caption { text: "WidgetAppButton: enabled, disabled, secondary" }
            Row {
                spacing: 12
                WidgetAppButton { objectName: "galleryButton"; width: 170; height: 50; text: "Принять" }
                WidgetAppButton { width: 170; height: 50; text: "Недоступно"; isEnabled: false }
                WidgetAppButtonSecondary { width: 170; height: 50; text: "Отмена" }
            }

            Caption { text: "WidgetAppField: hint, text, error" }
            Row {
                spacing: 12
                WidgetAppField { width: 170; hint: "Код" }
                WidgetAppField { width: 170; hint: "Код"; text: "123456" }
                WidgetAppField { width: 170; hint: "Код"; text: "000"; isError: true; errorText: "Неверный код" }
            }

            Caption { text: "WidgetAppDivider: default, dark, vertical" }
            Row {
                spacing: 12
                height: 40
                WidgetAppDivider { width: 170; anchors.verticalCenter: parent.verticalCenter }
                WidgetAppDivider { width: 170; isDark: true; anchors.verticalCenter: parent.verticalCenter }
                WidgetAppDivider { height: 40; isVertical: true }
            }

            Caption { text: "WidgetAppIcon: close, settings, promo_done; a missing file" }
            Row {
                spacing: 16
                WidgetAppIcon { asset: "assets/icons/close.32.svg"; size: 32 }
                WidgetAppIcon { asset: "assets/icons/settings.32.svg"; size: 32 }
                WidgetAppIcon { asset: "assets/icons/promo_done.svg"; size: 32; color: KitStyle.progressDotColor }
                WidgetAppIcon { asset: "assets/icons/missing.svg"; size: 32 }
            }

            Caption { text: "WidgetAppProgressIndicator, HapticWidget" }
            Row {
                spacing: 24
                WidgetAppProgressIndicator { width: 60; height: 60 }
                HapticWidget {
                    width: 120
                    height: 60
                    Rectangle {
                        anchors.fill: parent
                        radius: KitStyle.buttonRadius
                        color: KitStyle.shimmerHighlightColor
                        Caption { anchors.centerIn: parent; text: "tap me" }
                    }
                }
            }

            Caption { text: "WidgetShimmerPlaceholder" }
            WidgetShimmerPlaceholder { height: 40 }

            Caption { text: "Pictures: profile_male, dish_stub, the variant's image_promo" }
            Row {
                spacing: 12
                WidgetSvgImage { width: 96; height: 96; asset: "assets/images/profile_male.svg" }
                WidgetSvgImage { width: 128; height: 96; asset: "assets/images/dish_stub.svg" }
                Image {
                    width: 154
                    height: 96
                    fillMode: Image.PreserveAspectCrop
                    source: KitAssets.url(KitAssets.designedAsset(PlumeDesign.revision))
                }
            }
        }

        // The alert as its dialog frame draws it.
        Rectangle {
            x: 640
            y: 72
            width: inlineAlert.implicitWidth
            height: inlineAlert.implicitHeight
            radius: 20
            color: KitStyle.dialogColor
            border.width: 1
            border.color: KitStyle.dividerColor

            WidgetAlert {
                id: inlineAlert
                anchors.fill: parent
                title: "Ошибка соединения"
                message: "Проверьте сеть и попробуйте ещё раз"
                debugMessage: "HttpError 503 /connect"
                isError: true
                secondaryButtonText: "Отмена"
            }
        }
    }

    WidgetDialogLayer {}
}
