#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Every user-visible text of the screens: a key (the value's name) and a built-in Russian
// default. A deployment overrides texts through its build configuration; upper case follows
// the design's upper-case default.
class AppTranslates
{
    Q_GADGET

public:
    enum Value {
        errorUnknown,
        errorConnection,
        alertAccept,
        alertRepeat,
        alertError,
        authErrorTitle,
        buttonCancel,
        dialogConnectTitle,
        dialogConnectMessage,
        dialogConnectFieldHint,
        dialogConnectButton,
        dialogConnectErrorCode,
        profileGreeting,
        connectConfirmTitle,
        connectConfirmMessage,
        connectConfirmAccept,
        disconnectTitle,
        disconnectMessage,
        disconnectAccept,
        connectSuccessTitle,
        connectSuccessMessage,
        connectSuccessAction,
        settingsPinTitle,
        settingsPinAction,
        settingsPinErrorCode,
        settingsPinWait,
        orderTitle,
        orderPromotions,
        orderFutureBonuses,
        orderFutureBonusesAnonym,
        orderModifiersTitle,
        orderSummaryName,
        orderSummaryDiscount,
        orderSummaryPoints,
        orderSummaryTotal,
        pluralBonusZero,
        pluralBonusOne,
        pluralBonusTwo,
        pluralBonusFew,
        pluralBonusMany,
        pluralBonusOther,
        recommendationsTitle,
        dialogPaymentTitle,
        dialogPaymentMessage,
        dialogPaymentSuccessTitle,
        dialogPaymentSuccessMessageAnonym,
        dialogPaymentSuccessMessageClientName,
    };
    Q_ENUM(Value)

    // A text for a key, or none.
    using Lookup = std::function<std::optional<QString>(const QString &key)>;

    // Every value in declaration order.
    static QList<Value> values();
    static QString key(Value value);
    static std::optional<Value> fromKey(const QString &key);
    static QString defaultText(Value value);

    // The build configuration's text when it is not empty, else the translation table's,
    // else the default.
    static QString toString(Value value);
    // toString(), upper-cased when the design asks for upper case.
    static QString toUpperCaseIfDefault(Value value);
    // The same rule for any text (names, tags, the currency sign).
    static QString toUpperCaseIfDefault(const QString &text);
    // The points word for n: 0, 1 and 2 have their own texts; any other n takes the form
    // that the plural rules of the texts' language give (Russian: 21 one, 3 and 22 few,
    // 5 and 11 many, 1.5 other).
    static QString pluralBonus(double n);

    // Replace where texts and the upper-case rule come from; an empty function restores the
    // default (the registered build configuration; no translation table; the live design).
    static void setBuildConfigLookup(Lookup lookup);
    static void setTranslateLookup(Lookup lookup);
    static void setUpperCaseSource(std::function<bool()> source);
    static bool isUpperCase();
};
