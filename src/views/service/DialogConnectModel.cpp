/*
 * Drives the dialog that connects a terminal by a typed code. submit gets a token if there is
 * none, requestPayload fetches the payload for the code, confirm asks the user, and connectWith
 * stores the payload, connects and subscribes. The service calls of this chain go through the
 * replaceable Steps functions. One busy flag covers the whole chain: submit raises it, finish
 * lowers it when the chain stops early, and a successful connect lowers it itself.
 */
#include "DialogConnectModel.h"

#include "DesignLook.h"

#include "AppTranslates.h"
#include "DialogNavigator.h"
#include "ErrorReporter.h"
#include "Log.h"
#include "PayloadsRestClient.h"
#include "Registry.h"
#include "Request.h"
#include "RequestFailure.h"
#include "ServiceAuth.h"
#include "ServiceDialogs.h"
#include "ServiceDisplayScale.h"
#include "ServicePayloads.h"
#include "ServiceTerminals.h"

#include <QPointer>

namespace {
// Returned by reference, so setStepsOverride writes the very object the constructor reads. The
// static is created at first use.
std::function<DialogConnectModel::Steps()> &connectStepsOverride()
{
    static std::function<DialogConnectModel::Steps()> factory;
    return factory;
}

template<class T> bool connectModelHas()
{
    return Registry::instance().isRegistered<T>();
}
} // namespace

// Each step looks its service up when it runs, not when the steps are built, so a model can be
// constructed before those services are registered. Token and connect results are mapped to a
// plain bool, because the model only needs to know that they succeeded.
DialogConnectModel::Steps DialogConnectModel::defaultSteps()
{
    Steps steps;
    steps.hasToken = [] {
        return connectModelHas<ServiceAuth>() && di<ServiceAuth>().isContainsToken();
    };
    steps.getNewToken = [] {
        return di<ServiceAuth>().getNewToken(true).map([](const AuthData &) { return true; });
    };
    steps.fetchPayload = [](const QString &code) {
        return di<PayloadsRestClient>().getPayload(code);
    };
    steps.storePayload = [](const RootPayload &payload) {
        di<ServicePayloads>().setData(payload);
    };
    steps.connect = [] {
        return di<ServiceTerminals>().sendConnect(true).map(
            [](const ConnectResponse &) { return true; });
    };
    // Sent without waiting: both outcomes are ignored, so a failed subscription does not undo a
    // finished connect.
    steps.subscribe = [] {
        di<ServiceTerminals>()
            .sendSubscribe(ServiceTerminals::kSourceManual, true, true, true)
            .then([](const std::optional<TaskResponse> &) {}, [](std::exception_ptr) {});
    };
    return steps;
}

// Affects only models constructed afterwards, since each model takes its steps once in its
// constructor. An empty function brings back the default steps.
void DialogConnectModel::setStepsOverride(std::function<Steps()> factory)
{
    connectStepsOverride() = std::move(factory);
}

DialogConnectModel::DialogConnectModel(QObject *parent)
    : QObject(parent)
    , m_steps(connectStepsOverride() ? connectStepsOverride()() : defaultSteps())
{
    // Texts follow the design's upper case; sizes follow the display scale.
    DesignLook::onChange(this, [this] { emit textsChanged(); });
    if (connectModelHas<ServiceDisplayScale>())
        m_scaleListener = di<ServiceDisplayScale>().addListener([this] { emit textsChanged(); });
}

DialogConnectModel::~DialogConnectModel()
{
    // The service is checked again because it may have been unregistered while the dialog was
    // open.
    if (m_scaleListener && connectModelHas<ServiceDisplayScale>())
        di<ServiceDisplayScale>().removeListener(m_scaleListener);
}

QString DialogConnectModel::title() const
{
    return AppTranslates::toUpperCaseIfDefault(AppTranslates::dialogConnectTitle);
}

QString DialogConnectModel::message() const
{
    return AppTranslates::toString(AppTranslates::dialogConnectMessage);
}

QString DialogConnectModel::hint() const
{
    return AppTranslates::toUpperCaseIfDefault(AppTranslates::dialogConnectFieldHint);
}

QString DialogConnectModel::buttonText() const
{
    return AppTranslates::toUpperCaseIfDefault(AppTranslates::dialogConnectButton);
}

QString DialogConnectModel::errorText() const
{
    return m_errorCode ? AppTranslates::toString(AppTranslates::dialogConnectErrorCode) : QString();
}

void DialogConnectModel::setCode(const QString &code)
{
    // Cleared before the comparison, so setting the same code again also removes the error.
    setErrorCode(false);
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}

void DialogConnectModel::setErrorCode(bool value)
{
    if (m_errorCode == value)
        return;
    m_errorCode = value;
    emit errorCodeChanged();
}

// The common end of refused, cancelled and failed attempts: it allows the next submit and asks for
// the focus back. It leaves the error flag alone, so an unknown code stays marked.
void DialogConnectModel::finish()
{
    if (m_busy) {
        m_busy = false;
        emit busyChanged();
    }
    emit focusRestored();
}

void DialogConnectModel::submit()
{
    // A blank typed or pasted around the code is no part of it.
    const QString code = m_code.trimmed();
    // One code at a time: a second Enter while checking does nothing.
    if (code.isEmpty() || m_busy)
        return;
    m_busy = true;
    emit busyChanged();
    // Paired with focusRestored, which finish emits if the attempt stops early.
    emit focusReleased();
    if (m_steps.hasToken && m_steps.hasToken()) {
        requestPayload(code);
        return;
    }
    // The dialog may be closed while a call is running, so the callbacks here and in the later
    // steps check this pointer before they touch the model.
    QPointer<DialogConnectModel> self(this);
    m_steps.getNewToken().then(
        [self, code](const bool &) {
            if (self)
                self->requestPayload(code);
        },
        [self](std::exception_ptr error) {
            // Logged and reported even when the dialog is already gone; only finish needs the
            // model.
            const RequestFailure failure = RequestFailure::fromException(error);
            logE(QStringLiteral("Failed get new token"), failure.text());
            if (ErrorReporter *reporter = ErrorReporter::current())
                reporter->captureException(failure.typeName(), failure.text());
            if (self)
                self->finish();
        });
}

// Leaves the chain in one of three ways: a payload goes on to confirm, an error finishes, and a
// skipped request finishes through the result of send. A path added here must also reach finish or
// confirm, or busy stays set and submit ignores further codes.
void DialogConnectModel::requestPayload(const QString &code)
{
    QPointer<DialogConnectModel> self(this);
    auto request = Request<RootPayload>::create(m_steps.fetchPayload(code), false, true);
    // An unknown code is the field's error; every other failure takes the default display.
    request->onErrorApi(
        [self](const RequestException &) {
            if (self)
                self->setErrorCode(true);
        },
        404);
    request->onResponse.append([self](const RootPayload &payload) {
        if (self)
            self->confirm(payload);
    });
    request->onFinishWithError.append([self](const ResponseDetails<RootPayload> &) {
        if (self)
            self->finish();
    });
    request->withProgressDialog();
    // Sent only after the handlers above are attached, so none of them can miss an early answer.
    request->send().then(
        [self](const ResponseDetails<RootPayload> &details) {
            // Cancelled through the overlay: no callback ran.
            if (details.isSkipped() && self)
                self->finish();
        },
        [](std::exception_ptr) {});
}

void DialogConnectModel::confirm(const RootPayload &payload)
{
    // Without a place to show the question nobody can agree to it, so the attempt ends and nothing
    // is stored.
    if (!connectModelHas<DialogNavigator>() || !di<DialogNavigator>().hasContext()) {
        logE(QStringLiteral("No context to show the alert"));
        finish();
        return;
    }
    logI(QStringLiteral("Подтверждение подключения ресторан[")
         + payload.payload.terminalInfo.restaurant.name + QLatin1Char(']'));
    // Busy stays set while the question is open. The handler keeps its own copy of the payload,
    // because the reference passed in need not live until the user answers.
    QPointer<DialogConnectModel> self(this);
    try {
        di<DialogNavigator>().showAlert(
            ServiceDialogs::connectConfirmAlert(payload.payload.terminalInfo.restaurant.name), true,
            [self, payload](const QVariant &result) {
                if (!self)
                    return;
                // Only the text "true" counts as consent; any other result, an empty one included,
                // ends the attempt before the payload is stored.
                if (result.toString() != QLatin1StringView("true")) {
                    self->finish();
                    return;
                }
                self->connectWith(payload);
            });
    } catch (const std::exception &error) {
        logE(QStringLiteral("Confirmation not shown"), error);
        // Without this an alert that failed to open would leave busy set, with no answer to come
        // that could clear it.
        finish();
    }
}

void DialogConnectModel::connectWith(const RootPayload &payload)
{
    // Stored before connecting: a failed connect leaves it for the next start.
    m_steps.storePayload(payload);
    QPointer<DialogConnectModel> self(this);
    m_steps.connect().then(
        [self](const bool &) {
            if (!self)
                return;
            self->m_steps.subscribe();
            // Busy is cleared here and not through finish, which would also ask for the focus back
            // although the dialogs are about to close.
            self->m_busy = false;
            emit self->busyChanged();
            emit self->connected();
            ServiceDialogs &dialogs = ServiceDialogs::instance();
            // Everything is closed before the status is shown, as the reverse order would close
            // the status too. From here on the code no longer touches the model, which may go away
            // with its dialog.
            dialogs.closeAll();
            dialogs.showStatus();
        },
        [self](std::exception_ptr error) {
            // The request framework has shown a failed request already.
            logE(QStringLiteral("Failed connect to terminals"),
                 RequestFailure::fromException(error).text());
            if (self)
                self->finish();
        });
}
