/*
 * Opens the service dialogs as named routes and decides what follows when they close. Every
 * opening goes through show(), which logs and gives up when there is no dialog layer. The service
 * menu passes requirePin() first, then picks status or connection by whether a payload is stored;
 * status can lead on to the disconnect confirmation, which clears the services and returns to the
 * connection dialog. PIN and payload are not kept here but read from the registered services when
 * needed.
 */
#include "ServiceDialogs.h"

#include "AppTranslates.h"
#include "DialogNavigator.h"
#include "Log.h"
#include "PinAttemptThrottle.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServicePayloads.h"
#include "ServiceTerminals.h"
#include "WidgetsDI.h"

namespace {
template<class T> bool serviceDialogsHas()
{
    return Registry::instance().isRegistered<T>();
}

QString restaurantNameOf(const std::optional<RootPayload> &payload)
{
    return payload ? payload->payload.terminalInfo.restaurant.name : QString();
}
} // namespace

ServiceDialogs::ServiceDialogs(QObject *parent)
    : QObject(parent)
{
}

// Types already in the registry are kept, so an instance registered beforehand is the one
// returned. The throttle is registered here as well, as the PIN dialog's model relies on this call
// before asking for it.
ServiceDialogs &ServiceDialogs::instance()
{
    Registry &registry = Registry::instance();
    if (!registry.isRegistered<PinAttemptThrottle>())
        registry.registerLazySingleton<PinAttemptThrottle>(
            [] { return std::make_unique<PinAttemptThrottle>(); });
    if (!registry.isRegistered<ServiceDialogs>())
        registry.registerLazySingleton<ServiceDialogs>(
            [] { return std::make_unique<ServiceDialogs>(nullptr); });
    WidgetsDI::setup();
    return di<ServiceDialogs>();
}

ServiceDialogs *ServiceDialogs::create(QQmlEngine *, QJSEngine *)
{
    ServiceDialogs *dialogs = &instance();
    // The registry holds the object; without this the QML engine could take ownership and delete
    // it.
    QJSEngine::setObjectOwnership(dialogs, QJSEngine::CppOwnership);
    return dialogs;
}

// Without a registered ServiceTerminals the PIN is empty, which requirePin() takes as none set.
QString ServiceDialogs::settingsPin()
{
    return serviceDialogsHas<ServiceTerminals>() ? di<ServiceTerminals>().getSettingsPin()
                                                 : QString();
}

bool ServiceDialogs::hasPayload()
{
    return serviceDialogsHas<ServicePayloads>() && di<ServicePayloads>().data().has_value();
}

QString ServiceDialogs::fillPlaceholders(const QString &text, const QStringList &values)
{
    static const QString placeholder = QStringLiteral("%s");
    QString result = text;
    qsizetype from = 0;
    // With "%s at %s" and the single value "T1", the first turn gives "T1 at %s" and from = 2; the
    // loop below removes the second placeholder and trimming leaves "T1 at".
    for (const QString &value : values) {
        const qsizetype at = result.indexOf(placeholder, from);
        if (at < 0)
            break;
        result.replace(at, placeholder.size(), value);
        // A value that itself holds "%s" is not filled again.
        from = at + value.size();
    }
    // Placeholders without a value become the empty text.
    for (qsizetype at = result.indexOf(placeholder, from); at >= 0;
         at = result.indexOf(placeholder, at))
        result.remove(at, placeholder.size());
    return result.trimmed();
}

QString ServiceDialogs::statusMessage(const std::optional<RootPayload> &payload)
{
    const QString terminal = payload ? payload->payload.terminalInfo.terminal.name : QString();
    // The order matters: the first "%s" of the text takes the terminal's name, the second the
    // restaurant's.
    return fillPlaceholders(AppTranslates::toString(AppTranslates::connectSuccessMessage),
                            { terminal, restaurantNameOf(payload) });
}

QVariantMap ServiceDialogs::statusAlert(const std::optional<RootPayload> &payload)
{
    return { { QStringLiteral("title"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::connectSuccessTitle) },
             { QStringLiteral("message"), statusMessage(payload) },
             { QStringLiteral("buttonText"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::connectSuccessAction) },
             { QStringLiteral("buttonTapResult"), kDisconnectResult } };
}

QVariantMap ServiceDialogs::connectConfirmAlert(const QString &restaurantName)
{
    // Only the accept button is given a result here, so a caller can take anything but "true" as a
    // refusal.
    return { { QStringLiteral("title"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::connectConfirmTitle) },
             { QStringLiteral("message"),
               fillPlaceholders(AppTranslates::toString(AppTranslates::connectConfirmMessage),
                                { restaurantName }) },
             { QStringLiteral("buttonText"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::connectConfirmAccept) },
             { QStringLiteral("buttonTapResult"), QStringLiteral("true") },
             { QStringLiteral("secondaryButtonText"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::buttonCancel) } };
}

QVariantMap ServiceDialogs::disconnectConfirmAlert(const QString &restaurantName)
{
    return { { QStringLiteral("title"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::disconnectTitle) },
             { QStringLiteral("message"),
               fillPlaceholders(AppTranslates::toString(AppTranslates::disconnectMessage),
                                { restaurantName }) },
             { QStringLiteral("buttonText"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::disconnectAccept) },
             { QStringLiteral("buttonTapResult"), QStringLiteral("true") },
             { QStringLiteral("secondaryButtonText"),
               AppTranslates::toUpperCaseIfDefault(AppTranslates::buttonCancel) } };
}

// Returns whether the navigator took the dialog without an exception. Callers that owe someone an
// answer must check it, as showSettingsPin() does; the signal goes out only on success.
bool ServiceDialogs::show(const QString &content, const QVariantMap &properties,
                          const QString &route, bool isCancelable,
                          std::function<void(const QVariant &)> onClosed)
{
    if (!serviceDialogsHas<DialogNavigator>() || !di<DialogNavigator>().hasContext()) {
        logE(QStringLiteral("No context to show the dialog [") + route + QLatin1Char(']'));
        return false;
    }
    try {
        di<DialogNavigator>().show(QVariant(content), properties, route, isCancelable,
                                   std::move(onClosed));
    } catch (const std::exception &error) {
        logE(QStringLiteral("Dialog [") + route + QStringLiteral("] not shown"), error);
        return false;
    }
    logI(QStringLiteral("Открыт диалог [") + route + QLatin1Char(']'));
    emit shown(route);
    return true;
}

void ServiceDialogs::showConnect(bool isCancelable)
{
    show(kConnectUrl, {}, kRouteConnect, isCancelable, {});
}

void ServiceDialogs::showStatus()
{
    const std::optional<RootPayload> payload
        = serviceDialogsHas<ServicePayloads>() ? di<ServicePayloads>().data() : std::nullopt;
    // The texts are built from the payload as it is now. Closing with any other result than the
    // button's ends here and leaves the pairing alone.
    show(DialogNavigator::kAlertUrl, statusAlert(payload), kRouteStatus, true,
         [this](const QVariant &result) {
             if (result.toString() == kDisconnectResult)
                 confirmDisconnect();
         });
}

void ServiceDialogs::confirmDisconnect()
{
    const std::optional<RootPayload> payload
        = serviceDialogsHas<ServicePayloads>() ? di<ServicePayloads>().data() : std::nullopt;
    show(DialogNavigator::kAlertUrl, disconnectConfirmAlert(restaurantNameOf(payload)),
         DialogNavigator::kAlertName, true, [this](const QVariant &result) {
             // Closing without a result gives an empty string here, so it counts as a refusal and
             // nothing is cleared.
             if (result.toString() != QLatin1StringView("true"))
                 return;
             logI(QStringLiteral("Терминал отключен пользователем"));
             // The broker listener keeps running: messages for a forgotten terminal are
             // dropped by its filters.
             if (serviceDialogsHas<ServicePayloads>())
                 di<ServicePayloads>().clear();
             if (serviceDialogsHas<ServiceTerminals>())
                 di<ServiceTerminals>().clear();
             if (serviceDialogsHas<ServiceAppContext>())
                 di<ServiceAppContext>().clear();
             // Closing comes before opening: the other way round, the new connection dialog would
             // be closed with the rest.
             closeAll();
             showConnect(false);
         });
}

void ServiceDialogs::showSettingsPin(std::function<void(bool accepted)> done)
{
    // The callback keeps its own copy of done, because done is needed again below when the dialog
    // does not open.
    const bool shownNow = show(kPinUrl, {}, kRoutePin, true, [done](const QVariant &result) {
        if (done)
            done(result.toString() == kPinAccepted);
    });
    // A dialog that never opened has no closing to report, so the caller is answered here, as for
    // a dismissal.
    if (!shownNow && done)
        done(false);
}

void ServiceDialogs::requirePin(std::function<void()> then)
{
    // Here then runs inside this call, before requirePin() returns; with a PIN set it runs later,
    // from the dialog's closing callback.
    if (settingsPin().isEmpty()) {
        if (then)
            then();
        return;
    }
    showSettingsPin([then](bool accepted) {
        if (accepted && then)
            then();
    });
}

void ServiceDialogs::openServiceMenu()
{
    requirePin([this] {
        // Checked after the PIN step, not before, so a payload stored or cleared meanwhile decides
        // which dialog opens.
        if (hasPayload())
            showStatus();
        else
            showConnect(true);
    });
}

void ServiceDialogs::closeAll()
{
    if (serviceDialogsHas<DialogNavigator>())
        di<DialogNavigator>().closeAll();
}

void ServiceDialogs::openConnect(bool isCancelable)
{
    showConnect(isCancelable);
}

void ServiceDialogs::openStatus()
{
    showStatus();
}

void ServiceDialogs::openSettingsPin(const QJSValue &onClosed)
{
    showSettingsPin([onClosed](bool accepted) {
        // Without a callable the dialog still opens and closes as usual; its result is dropped.
        if (!onClosed.isCallable())
            return;
        QJSValue function = onClosed;
        function.call({ accepted ? QJSValue(kPinAccepted) : QJSValue(QJSValue::UndefinedValue) });
    });
}

// isCancelable counts for the connection dialog only and onPinResult for the PIN dialog only; the
// status route ignores both. An unknown name is just logged, and onPinResult is not called.
void ServiceDialogs::openByName(const QString &name, bool isCancelable, const QJSValue &onPinResult)
{
    if (name == kRouteConnect)
        showConnect(isCancelable);
    else if (name == kRouteStatus)
        showStatus();
    else if (name == QLatin1StringView("pin") || name == kRoutePin)
        openSettingsPin(onPinResult);
    else
        logE(QStringLiteral("Unknown service dialog [") + name + QLatin1Char(']'));
}
