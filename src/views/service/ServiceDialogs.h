#pragma once

#include "RootPayload.h"

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The service dialogs over the guest screens: pairing by connection code, the status of the
// pairing with disconnecting, and the settings PIN that guards both and the debug screen.
// They open as named dialog routes of DialogNavigator; without a dialog layer nothing is
// shown (logged).
class ServiceDialogs : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ServiceDialogs)
    QML_SINGLETON

public:
    static inline const QString kRouteConnect = QStringLiteral("connect");
    static inline const QString kRouteStatus = QStringLiteral("status");
    static inline const QString kRoutePin = QStringLiteral("settings_pin");
    static inline const QString kConnectUrl
        = QStringLiteral("qrc:/qt/qml/GuestScreen/Service/DialogConnect.qml");
    static inline const QString kPinUrl
        = QStringLiteral("qrc:/qt/qml/GuestScreen/Service/DialogSettingsPin.qml");
    // The result the PIN dialog closes with when the right PIN was entered.
    static inline const QString kPinAccepted = QStringLiteral("true");
    static inline const QString kDisconnectResult = QStringLiteral("disconnect");

    // No default constructor: QML must take the registry's instance through create().
    explicit ServiceDialogs(QObject *parent);
    static ServiceDialogs *create(QQmlEngine *, QJSEngine *);
    // The registry's instance (registered with the PIN throttle on first use).
    static ServiceDialogs &instance();

    // The connection dialog; cancelable (by a tap outside, Escape) only when asked.
    void showConnect(bool isCancelable);
    // The status dialog (cancelable); its button leads to disconnecting.
    void showStatus();
    // The PIN dialog (cancelable); `done` gets true after the right PIN, false when dismissed.
    void showSettingsPin(std::function<void(bool accepted)> done);
    // The service menu: the PIN first when one is set, then the connection dialog
    // (cancelable) without a plug-in payload, else the status dialog.
    void openServiceMenu();
    // Runs `then` at once when no PIN is set, else only after the right PIN.
    void requirePin(std::function<void()> then);
    // The confirmation of disconnecting; on accept clears the pairing, closes every dialog
    // and shows the connection dialog, not cancelable.
    void confirmDisconnect();
    // Closes every dialog above the home screen, each without a result.
    void closeAll();

    // The same for QML. `onClosed` of the PIN dialog gets "true" or undefined.
    Q_INVOKABLE void openConnect(bool isCancelable);
    Q_INVOKABLE void openStatus();
    Q_INVOKABLE void openSettingsPin(const QJSValue &onClosed);
    // A dialog asked for by name ("connect", "status", "pin"/"settings_pin"); a PIN result
    // goes to `onPinResult`.
    Q_INVOKABLE void openByName(const QString &name, bool isCancelable,
                                const QJSValue &onPinResult = QJSValue());

    // The settings PIN (empty: none asked); the terminal session's.
    static QString settingsPin();
    static bool hasPayload();
    // Replaces each "%s" once, first occurrence first, by the values in order (a missing
    // value is the empty text), and trims the result.
    static QString fillPlaceholders(const QString &text, const QStringList &values);
    // The status dialog's message for a payload (both names empty without one).
    static QString statusMessage(const std::optional<RootPayload> &payload);
    // The alert properties of the status dialog and of the two confirmations.
    static QVariantMap statusAlert(const std::optional<RootPayload> &payload);
    static QVariantMap connectConfirmAlert(const QString &restaurantName);
    static QVariantMap disconnectConfirmAlert(const QString &restaurantName);

signals:
    // A dialog was shown (route name); for the log and tests.
    void shown(const QString &route);

private:
    bool show(const QString &content, const QVariantMap &properties, const QString &route,
              bool isCancelable, std::function<void(const QVariant &)> onClosed);
};
