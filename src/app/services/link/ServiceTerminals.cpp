/*
 * Keeps this guest screen subscribed to the terminals service and feeds the order context it gets
 * back to ServiceAppContext. init restores the terminal id and the stored connect reply;
 * sendConnect replaces that reply, arms the keep-alive timer and starts the broker listener, which
 * calls back through the functions built in rabbitSession. A successful sendSubscribe stamps the
 * subscription time, and the timer check compares this stamp with a limit derived from the session
 * timeout before it subscribes again. A failed check moves to the recovery interval and, once the
 * failures have lasted long enough, to a popup. Callbacks that use this object first lock a weak
 * copy of m_alive, since replies can arrive after it is destroyed.
 */
#include "ServiceTerminals.h"

#include "ApiUnknownError.h"
#include "AppContext.h"
#include "AppSettings.h"
#include "ConnectData.h"
#include "FailedSubscribeError.h"
#include "JsonReader.h"
#include "Log.h"
#include "LogMask.h"
#include "LogText.h"
#include "Registry.h"
#include "Request.h"
#include "RequestFailure.h"
#include "RequestTexts.h"
#include "SecretStore.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionHealth.h"
#include "ServiceDevice.h"
#include "ServicePayloads.h"
#include "ServiceRabbit.h"
#include "SubscriptionErrorPresenter.h"
#include "TaskData.h"
#include "TerminalsRestClient.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLocale>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Limits are kept in minutes and clock readings in microseconds. The LL suffix keeps the product
// in 64 bits: 36 minutes are 2,160,000,000 microseconds, already over the signed 32-bit range.
constexpr qint64 kMicrosPerMinute = 60LL * 1000 * 1000;

QString errorText(std::exception_ptr error)
{
    // A null pointer holds no exception to read a text from, so it gets a fixed word for the log
    // and the popup.
    if (!error)
        return QStringLiteral("null");
    return RequestFailure::fromException(error).text();
}

QString isoOrNull(const std::optional<IsoDateTime> &value)
{
    return value ? value->toIso8601() : QStringLiteral("null");
}

using LogText::boolOrNull;
using LogText::orNull;

// The error a failed request ends with: its API error, else its network error, else its
// other error, else an ApiUnknownError with the given message.
template<class T>
std::exception_ptr requestError(const ResponseDetails<T> &details, const QString &unknownMessage)
{
    if (details.errorApi)
        return std::make_exception_ptr(*details.errorApi);
    if (details.errorNetwork)
        return details.errorNetwork->toExceptionPtr();
    if (details.errorInternal)
        return details.errorInternal->toExceptionPtr();
    return std::make_exception_ptr(ApiUnknownError(unknownMessage));
}

// Looks at the errors in the same order as requestError, so the logged text and the error the
// caller receives describe the same failure.
template<class T> QString detailsText(const ResponseDetails<T> &details)
{
    if (details.errorApi)
        return details.errorApi->toString();
    if (details.errorNetwork)
        return details.errorNetwork->text();
    if (details.errorInternal)
        return details.errorInternal->text();
    return QStringLiteral("null");
}

// The message of a subscribe that the service did not carry out: the result, or its
// "message" when the result is an object that has one.
std::optional<QString> failedResultMessage(const std::optional<QJsonValue> &result)
{
    // No result at all stays empty, while a JSON null further down becomes the text "null"; the
    // two remain distinguishable to the caller.
    if (!result)
        return std::nullopt;
    QJsonValue value = *result;
    // An object with "message" set to "busy" gives busy. An object without that key falls through
    // to the last line and comes out as compact JSON. The message itself may be of another type,
    // so it passes through the same checks.
    if (value.isObject() && value.toObject().contains(QStringLiteral("message")))
        value = value.toObject().value(QStringLiteral("message"));
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // The shortest form that reads back to the same number: 5 gives "5" and 0.1 gives "0.1",
    // without trailing digits.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // QJsonDocument wraps just arrays and objects, which is why the scalar types are turned into
    // text one by one above.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QString alertRepeatText()
{
    const QString key = QStringLiteral("alertRepeat");
    const QString text = RequestTexts::text(key);
    // Getting the key itself back is taken as a missing text, so the button gets a readable label
    // instead of the raw key.
    return text == key ? QStringLiteral("Повторить") : text;
}

} // namespace

ServiceTerminals::ServiceTerminals()
{
    // Single shot means that nothing repeats by itself: a check that ends without arming the timer
    // again stops the keep-alive.
    m_subscriptionTimer.setSingleShot(true);
    // The timer is also the context object of the connection, so the connection ends together with
    // it and the captured this is not used afterwards.
    QObject::connect(&m_subscriptionTimer, &QTimer::timeout, &m_subscriptionTimer,
                     [this] { _onSubscriptionTimerFire(); });
}

ServiceTerminals::~ServiceTerminals()
{
    dispose();
}

IsoDateTime ServiceTerminals::now()
{
    return IsoDateTime::fromMicros(UtilsClock::nowMicros());
}

qint64 ServiceTerminals::freshnessLimitMinutes(std::optional<qint64> sessionTimeoutMinutes)
{
    // The value comes from the broker: clamped before any arithmetic can overflow.
    const qint64 timeout = std::clamp(sessionTimeoutMinutes.value_or(kDefaultSessionTimeoutMinutes),
                                      -kMaxSessionTimeoutMinutes, kMaxSessionTimeoutMinutes);
    // Whole quarters: timeout * 3 / 4 rounded half away from zero, without floating point.
    const qint64 triple = timeout * 3;
    // Adding 2 before dividing by 4 rounds to the nearest whole minute, with halves going up. A
    // timeout of 30 gives 90, then 92 / 4 = 23 (22.5 rounded up); a timeout of 7 gives 21, then 23
    // / 4 = 5 (5.25 rounded down).
    const qint64 magnitude = (std::llabs(triple) + 2) / 4;
    // The sign is put back after rounding the magnitude, so -30 gives -23. A negative limit puts
    // the freshness threshold in the future, and the timer check then finds no stamp fresh enough
    // and subscribes.
    return triple < 0 ? -magnitude : magnitude;
}

// ---- start-up and stored reply ----

void ServiceTerminals::init(std::function<void()> done)
{
    ToolsStorage &storage = di<ToolsStorage>();
    m_terminalId = storage.getString(kKeyTerminalId);
    // An empty id counts as none. The generated one is saved at once, because it identifies this
    // screen in connect and subscribe requests and has to be the same on the next start.
    if (m_terminalId.isEmpty()) {
        m_terminalId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        storage.putString(kKeyTerminalId, m_terminalId);
    }
    // The object counts as initialised once the stored reply has been dealt with, whether it was
    // applied, unreadable or absent. The flag is set before done runs, so done already sees it.
    loadStoredReply([this, done = std::move(done)] {
        m_initialised = true;
        if (done)
            done();
    });
}

void ServiceTerminals::loadStoredReply(std::function<void()> done)
{
    ToolsStorage &storage = di<ToolsStorage>();
    const std::optional<QString> clearText = storage.getStringNullable(kKeyStorage);
    // No clear copy is the normal case, and the reply then comes from protected storage.
    if (!clearText) {
        readSecretReply(std::move(done));
        return;
    }
    // An older version kept the reply in clear: take it over into protected storage.
    const quint64 generation = m_dataGeneration;
    // Applied before the protected copy is written, so the reply is in use even if that write
    // fails.
    const bool readable = applyStoredText(*clearText);
    const std::weak_ptr<char> alive = m_alive;
    // Used by both branches below. The flush pushes the removal out right away instead of leaving
    // the clear copy until some later write.
    const auto removeClear = [alive] {
        if (!alive.lock())
            return;
        ToolsStorage &s = di<ToolsStorage>();
        s.remove(kKeyStorage);
        s.flush();
    };
    if (!readable) {
        removeClear();
        // The protected entry under the same key goes too. done waits for this removal but not for
        // its success, so start-up continues even when the store reports an error.
        di<SecretStore>().remove(kKeyStorage, [alive, done](const SecretResult &) {
            if (alive.lock() && done)
                done();
        });
        return;
    }
    di<SecretStore>().write(
        kKeyStorage, *clearText,
        [this, alive, generation, removeClear, done](const SecretResult &result) {
            if (!alive.lock())
                return;
            if (result.isError())
                logE(QStringLiteral("Не удалось перенести сохраненный ответ connect в "
                                    "защищенное хранилище"),
                     result.error);
            else
                logI(QStringLiteral("Сохраненный ответ connect перенесен в защищенное хранилище"));
            // The clear copy goes either way: a secret must not stay readable on disk.
            removeClear();
            // A setData call during the write has already put its newer reply into m_connectData.
            // There is nothing to restore here, as the text was applied before the write began.
            if (generation != m_dataGeneration)
                logD(QStringLiteral("Сохраненный ответ connect заменен до окончания загрузки"));
            if (done)
                done();
        });
}

void ServiceTerminals::readSecretReply(std::function<void()> done)
{
    // Remembered before the asynchronous read. setData raises the counter, so a different value on
    // return means that the stored text is outdated and must not overwrite the newer reply.
    const quint64 generation = m_dataGeneration;
    const std::weak_ptr<char> alive = m_alive;
    di<SecretStore>().read(
        kKeyStorage, [this, alive, generation, done](const SecretResult &result) {
            if (!alive.lock())
                return;
            if (generation != m_dataGeneration) {
                // setData ran meanwhile: its reply is newer than the stored one.
            } else if (result.isOk()) {
                // An unreadable entry is removed so that the next start does not fail on it again.
                // The outcome of the removal is ignored, and the start goes on without a reply.
                if (!applyStoredText(result.value))
                    di<SecretStore>().remove(kKeyStorage, [](const SecretResult &) {});
            } else if (result.isError()) {
                // A result that is neither ok nor an error changes nothing and is not logged: the
                // screen goes on without a stored reply.
                logE(QStringLiteral("Не удалось прочитать сохраненный ответ connect"),
                     result.error);
            }
            if (done)
                done();
        });
}

bool ServiceTerminals::applyStoredText(const QString &text)
{
    // Parsing and conversion both report bad input by throwing, so one handler covers text that is
    // not JSON as well as JSON of the wrong shape.
    try {
        m_connectData
            = ConnectResponse::fromJson(JsonReader(JsonReader::parseObject(text.toUtf8())));
        return true;
    } catch (const std::exception &error) {
        // An unreadable reply is as good as none: the guest screen starts as not connected.
        m_connectData.reset();
        logE(QStringLiteral("Сохраненный ответ connect не читается, удален"), error);
        return false;
    }
}

void ServiceTerminals::setData(std::optional<ConnectResponse> data,
                               std::function<void(bool stored)> stored)
{
    logI(QStringLiteral("Вызван ")
         + (data ? LogMask::maskedJson(data->toJson()) : QStringLiteral("null")));
    // Raised before anything asynchronous starts, so that a readSecretReply still waiting for its
    // result drops what it read.
    ++m_dataGeneration;
    m_connectData = std::move(data);
    // Nothing of the reply stays in clear in the key-value store.
    ToolsStorage &storage = di<ToolsStorage>();
    if (storage.getStringNullable(kKeyStorage)) {
        storage.remove(kKeyStorage);
        storage.flush();
    }
    // Serves the write and the removal alike, so stored(true) after setData(nullopt) means that
    // the removal ended without an error.
    const auto report = [stored](const SecretResult &result) {
        if (result.isError())
            logE(QStringLiteral("Не удалось сохранить ответ connect"), result.error);
        if (stored)
            stored(!result.isError());
    };
    // The new reply is already in use in memory at this point; storing it finishes later and
    // reports through stored.
    if (m_connectData)
        di<SecretStore>().write(kKeyStorage, m_connectData->toJsonString(), report);
    else
        di<SecretStore>().remove(kKeyStorage, report);
}

// ---- connect ----

RestFuture<ConnectResponse> ServiceTerminals::sendConnect(bool isShowDefaultErrors)
{
    RestPromise<ConnectResponse> promise;
    const std::weak_ptr<char> alive = m_alive;
    // The request needs the device name, so everything else waits for it. If the name cannot be
    // obtained, the returned future fails and no request is sent.
    di<ServiceDevice>().getDeviceName().then(
        [this, alive, promise, isShowDefaultErrors](const QString &deviceName) {
            if (!alive.lock())
                return;
            ConnectData data;
            data.attributes.append(Attribute(kAttributeOs, kAttributeOsValue));
            // The attribute is left out when the name is empty, rather than sent without a value.
            if (!deviceName.isEmpty())
                data.attributes.append(Attribute(kAttributeName, deviceName));
            auto request = Request<ConnectResponse>::create(
                di<TerminalsRestClient>().sendConnect(kComponentKey, data, m_terminalId), true,
                isShowDefaultErrors);
            request->onResponse.append([this, alive, promise](const ConnectResponse &reply) {
                if (!alive.lock())
                    return;
                // Order matters: the reply is in place before the keep-alive is armed, because a
                // check without a reply ends at once, and the timer is armed before the listener
                // starts, so the subscription is kept up even when the broker cannot be reached.
                setData(reply);
                ensureKeepAlive();
                // The future completes after the listener's first set-up. When that fails the
                // caller gets the error, but the stored reply and the running timer stay.
                di<ServiceRabbit>()
                    .startListen(reply.rabbitMqConfig, rabbitSession())
                    .then([promise, reply](const bool &) { promise.complete(reply); },
                          [promise](std::exception_ptr error) { promise.fail(error); });
            });
            request->onFinishWithError.append(
                [promise](const ResponseDetails<ConnectResponse> &details) {
                    promise.fail(requestError(details, QStringLiteral("Failed terminals connect")));
                });
            request->withProgressDialog();
            // The callbacks above are attached before sending. This continuation settles the one
            // outcome they do not cover, a skipped request; without it the caller would wait
            // forever.
            request->send().then(
                [promise](const ResponseDetails<ConnectResponse> &details) {
                    // Cancelled through the overlay: no callback ran.
                    if (details.isSkipped())
                        promise.failWith(
                            ApiUnknownError(QStringLiteral("Failed terminals connect")));
                },
                [](std::exception_ptr) {});
        },
        [promise](std::exception_ptr error) { promise.fail(error); });
    return promise.future();
}

ServiceRabbitSession ServiceTerminals::rabbitSession()
{
    // Built anew for each listener start with the current terminal id. The functions capture this
    // together with the weak pointer, since the listener keeps the session and may call them much
    // later.
    ServiceRabbitSession session;
    session.terminalId = m_terminalId;
    const std::weak_ptr<char> alive = m_alive;
    session.subscribe = [this, alive](const QString &source) {
        if (!alive.lock())
            return RestFuture<std::optional<TaskResponse>>::failed(std::make_exception_ptr(
                ApiUnknownError(QStringLiteral("ServiceTerminals is gone"))));
        // Restarts no timer, shows no default errors and opens no progress dialog, because a
        // subscribe asked for by the listener runs in the background.
        return sendSubscribe(source, false, false, false);
    };
    session.ensureKeepAlive = [this, alive] {
        if (alive.lock())
            ensureKeepAlive();
    };
    session.updateConfig = [this, alive](const TerminalConfigData &data) {
        if (alive.lock())
            updateConfig(data);
    };
    return session;
}

// ---- subscribe ----

RestFuture<std::optional<TaskResponse>> ServiceTerminals::sendSubscribe(const QString &source,
                                                                        bool restartTimerOnSuccess,
                                                                        bool isShowDefaultErrors,
                                                                        bool withProgressDialog)
{
    using Result = std::optional<TaskResponse>;
    RestPromise<Result> promise;
    const std::weak_ptr<char> alive = m_alive;
    di<ServiceDevice>().getDeviceName().then(
        [this, alive, promise, source, restartTimerOnSuccess, isShowDefaultErrors,
         withProgressDialog](const QString &deviceName) {
            if (!alive.lock())
                return;
            const std::optional<RootPayload> &payload = di<ServicePayloads>().data();
            if (!payload) {
                logE(QStringLiteral("sendSubscribe[") + source
                     + QStringLiteral("] пропущен: pluginConnectionData == null"));
                di<ServiceConnectionHealth>().markSubscribeError(
                    QStringLiteral("pluginConnectionData == null"), source);
                // Without plug-in data there is nobody to address. The future completes with an
                // empty result instead of an error, so a timer-driven check goes back to its
                // regular interval rather than to recovery.
                promise.complete(Result());
                return;
            }
            const Connection plugin = payload->payload.connection;
            // Shared, because the response and the error callback both report the elapsed time
            // after this function has returned.
            auto started = std::make_shared<QElapsedTimer>();
            started->start();
            logI(QStringLiteral("sendSubscribe[") + source
                 + QStringLiteral("] старт terminalIdПлагина[") + plugin.terminalId
                 + QStringLiteral("] componentПлагина[") + plugin.componentName
                 + QStringLiteral("] terminalIdЛокальный[") + m_terminalId + QLatin1Char(']'));

            TaskData task;
            task.method = kSubscribeMethod;
            task.relativeExpiration = kSubscribeRelativeExpiration;
            // The payload names this screen as the subscriber, while the task itself is addressed
            // to the plug-in's component and terminal id in the call below.
            task.payload.terminalId = m_terminalId;
            task.payload.deviceName = deviceName;
            task.payload.componentKey = kComponentKey;
            auto request = Request<TaskResponse>::create(
                di<TerminalsRestClient>().sendTask(plugin.componentName, task, true,
                                                   plugin.terminalId),
                true, isShowDefaultErrors);

            request->onResponse.append([this, alive, promise, source, restartTimerOnSuccess,
                                        started](const TaskResponse &reply) {
                if (!alive.lock())
                    return;
                logI(QStringLiteral("sendSubscribe[") + source + QStringLiteral("] ответ status[")
                     + QString::number(reply.status) + QStringLiteral("] elapsedMs[")
                     + QString::number(started->elapsed()) + QLatin1Char(']'));
                // The request went through but the task was not carried out. Returning here leaves
                // the subscription stamp, the start of the error period and an open popup as they
                // were.
                if (!reply.isDone()) {
                    const std::optional<QString> message = failedResultMessage(reply.result);
                    const QString reason = QStringLiteral("status[") + QString::number(reply.status)
                        + QStringLiteral("] result[") + orNull(message) + QLatin1Char(']');
                    logE(QStringLiteral("sendSubscribe[") + source
                         + QStringLiteral("] завершился неуспешно по статусу ") + reason);
                    di<ServiceConnectionHealth>().markSubscribeError(reason, source);
                    promise.failWith(FailedSubscribeError(message));
                    return;
                }
                // Done before the context is read: a carried-out subscribe ends the error period
                // even if its context turns out to be unreadable, and a later failure starts
                // counting from zero.
                m_subscriptionErrorSince.reset();
                m_subscriptionErrorSinceSteady.reset();
                di<ServiceConnectionHealth>().markSubscribeSuccess(source);
                updateSubscribedAt();
                if (restartTimerOnSuccess)
                    startSubscriptionTimer();
                if (m_isErrorPopupShown) {
                    // Back by itself: the popup has nothing left to ask.
                    logI(QStringLiteral("sendSubscribe[") + source
                         + QStringLiteral("] подписка восстановлена, popup закрыт"));
                    if (SubscriptionErrorPresenter *presenter
                        = SubscriptionErrorPresenter::current())
                        presenter->closeRepeatAlert();
                    m_isErrorPopupShown = false;
                    // A running check arms the timer itself when this promise settles, and it
                    // chooses the regular or the recovery interval by the outcome.
                    if (!m_timerCheckRunning)
                        startSubscriptionTimer();
                }
                // A reply without a result is still a success; the context shown so far stays in
                // place.
                if (reply.result) {
                    try {
                        if (!reply.result->isObject())
                            throw JsonReadError(QStringLiteral("result"),
                                                QStringLiteral("expected an object, got ")
                                                    + JsonReader::typeName(*reply.result));
                        AppContext context = AppContext::fromJson(
                            JsonReader(reply.result->toObject(), QStringLiteral("result")));
                        // The text is put together before context is moved away, and logged after
                        // setContext has returned, so the line does not appear when applying the
                        // context throws.
                        const QString contextLine = QStringLiteral("sendSubscribe[") + source
                            + QStringLiteral("] контекст применен terminalIdКонтекста[")
                            + orNull(context.terminalId) + QStringLiteral("] currentIikoScreen[")
                            + orNull(context.currentIikoScreen) + QStringLiteral("] orderOpened[")
                            + boolOrNull(context.orderOpened) + QLatin1Char(']');
                        di<ServiceAppContext>().setContext(std::move(context));
                        logI(contextLine);
                    } catch (const std::exception &error) {
                        // The session is kept alive, but the context cannot be shown: the
                        // caller learns of it so that a timer-driven check recovers.
                        logE(QStringLiteral("sendSubscribe[") + source
                                 + QStringLiteral("] контекст не читается"),
                             error);
                        promise.fail(std::current_exception());
                        return;
                    }
                }
                promise.complete(reply);
            });
            request->onFinishWithError.append([alive, promise, source, started](
                                                  const ResponseDetails<TaskResponse> &details) {
                const QString text = detailsText(details);
                logE(QStringLiteral("sendSubscribe[") + source
                     + QStringLiteral("] ошибка запроса elapsedMs[")
                     + QString::number(started->elapsed()) + QStringLiteral("] details[") + text
                     + QLatin1Char(']'));
                // Only the health update depends on this object being alive. The promise fails
                // either way, so the caller gets an answer.
                if (alive.lock())
                    di<ServiceConnectionHealth>().markSubscribeError(text, source);
                promise.fail(requestError(details, QStringLiteral("Failed terminals subscribe")));
            });
            if (withProgressDialog)
                request->withProgressDialog();
            request->send().then(
                [promise, source](const ResponseDetails<TaskResponse> &details) {
                    // A cancelled request is not treated as a failure: the caller gets an empty
                    // result, and neither the health state nor the subscription stamp changes.
                    if (details.isSkipped()) {
                        logI(QStringLiteral("sendSubscribe[") + source
                             + QStringLiteral("] отменен пользователем"));
                        promise.complete(Result());
                    }
                },
                [](std::exception_ptr) {});
        },
        [promise](std::exception_ptr error) { promise.fail(error); });
    return promise.future();
}

// ---- keep-alive ----

void ServiceTerminals::armTimer(std::chrono::milliseconds interval)
{
    // One timer serves both the regular check and the recovery retry, so arming it for one cancels
    // the other and the two schedules cannot overlap.
    m_subscriptionTimer.stop();
    m_subscriptionTimer.setInterval(interval);
    m_subscriptionTimer.start();
}

void ServiceTerminals::armRecoveryTimer()
{
    armTimer(m_recoveryInterval);
}

void ServiceTerminals::startSubscriptionTimer()
{
    m_subscriptionTimer.stop();
    logI(
        QStringLiteral("Запуск таймера подписки через [")
        + QString::number(std::chrono::duration_cast<std::chrono::seconds>(m_checkInterval).count())
        + QStringLiteral("] сек последнееОбновление[") + isoOrNull(m_subscribedAt)
        + QLatin1Char(']'));
    armTimer(m_checkInterval);
}

void ServiceTerminals::ensureKeepAlive()
{
    // An active timer keeps its countdown, so repeated calls cannot keep pushing the check back. A
    // running check arms the timer when it ends, and an open popup has its own retry pending.
    if (m_subscriptionTimer.isActive() || m_timerCheckRunning || m_isErrorPopupShown)
        return;
    startSubscriptionTimer();
}

// Decides whether the subscription is due for renewal, renews it if so, and arms the timer for the
// next round. The future completes with true after a failed check as well, since the failure is
// handled here and not by the caller.
RestFuture<bool> ServiceTerminals::_onSubscriptionTimerFire()
{
    RestPromise<bool> done;
    // The popup's button may run a check while the slow retry is pending: one at a time.
    m_subscriptionTimer.stop();
    // Without a connect reply there is no session to keep alive. The timer stays stopped until
    // something arms it again, such as ensureKeepAlive after the next connect.
    if (!m_connectData) {
        logE(QStringLiteral("_onSubscriptionTimerFire пропущен: connectData == null"));
        done.complete(true);
        return done.future();
    }
    const std::weak_ptr<char> alive = m_alive;
    // While this is set, ensureKeepAlive and the popup branch of sendSubscribe leave the timer
    // alone. It has to be cleared on each way out, or the keep-alive could not be started from
    // there again.
    m_timerCheckRunning = true;
    // Shared by the failed future and the catch below, so an exception thrown before the request
    // is sent leads to the same recovery as a failed request.
    const auto onFailure = [this, alive, done](std::exception_ptr error) {
        if (!alive.lock())
            return;
        m_timerCheckRunning = false;
        const QString text = errorText(error);
        di<ServiceConnectionHealth>().markSubscribeError(text, kReasonTimerCallback);
        logE(QStringLiteral(
                 "_onSubscriptionTimerFire завершился с ошибкой, включаем восстановление"),
             text);
        _handleSubscriptionTimerError(error);
        done.complete(true);
    };
    try {
        const std::optional<TerminalConfigData> &config = m_connectData->config.data;
        // The limit is three quarters of the session timeout, which renews the subscription before
        // the session runs out. A timeout of 30 minutes gives 23: a stamp 22 minutes old is still
        // fresh, one 24 minutes old is renewed.
        const qint64 limit
            = freshnessLimitMinutes(config ? config->sessionTimeoutMinutes : std::nullopt);
        const IsoDateTime threshold = now().addMicros(-limit * kMicrosPerMinute);
        // The decision rests on this steady reading; the wall-clock threshold above goes to the
        // log alone, so setting the system clock does not make a subscription look fresh or
        // expired.
        const qint64 steadyThreshold = UtilsClock::steadyMicros() - limit * kMicrosPerMinute;
        logI(QStringLiteral("_onSubscriptionTimerFire таймаутСессииМинут[") + QString::number(limit)
             + QStringLiteral("] порогВремени[") + threshold.toIso8601()
             + QStringLiteral("] последнееОбновление[") + isoOrNull(m_subscribedAt)
             + QLatin1Char(']'));
        // Without a stamp, before the first successful subscribe, the condition is false and the
        // check subscribes.
        if (m_subscribedAtSteady && *m_subscribedAtSteady >= steadyThreshold) {
            logI(QStringLiteral("_onSubscriptionTimerFire пропуск sendSubscribe: подписка еще "
                                "актуальна"));
            m_timerCheckRunning = false;
            startSubscriptionTimer();
            done.complete(true);
            return done.future();
        }
        sendSubscribe(kSourceTimer, false, false, false)
            .then(
                [this, alive, done](const std::optional<TaskResponse> &) {
                    if (!alive.lock())
                        return;
                    m_timerCheckRunning = false;
                    startSubscriptionTimer();
                    done.complete(true);
                },
                onFailure);
    } catch (...) {
        onFailure(std::current_exception());
    }
    return done.future();
}

void ServiceTerminals::_handleSubscriptionTimerError(std::exception_ptr error)
{
    const IsoDateTime current = now();
    const qint64 steadyNow = UtilsClock::steadyMicros();
    // Set by the first failure of a row and kept by the following ones, so the elapsed time covers
    // the whole outage and not just the last retry.
    if (!m_subscriptionErrorSince) {
        m_subscriptionErrorSince = current;
        m_subscriptionErrorSinceSteady = steadyNow;
    }
    // Whole minutes, rounded down: 4 minutes 59 seconds count as 4. The first failure has 0
    // minutes behind it.
    const qint64 elapsedMinutes
        = (steadyNow - m_subscriptionErrorSinceSteady.value_or(steadyNow)) / kMicrosPerMinute;
    if (elapsedMinutes >= kErrorPopupAfterMinutes) {
        logE(QStringLiteral("Ошибка _onSubscriptionTimerFire не устранена за [")
             + QString::number(kErrorPopupAfterMinutes)
             + QStringLiteral("] минут, показываем popup"));
        _showSubscriptionErrorPopup(error);
        return;
    }
    m_subscriptionTimer.stop();
    logI(QStringLiteral("Восстановление _onSubscriptionTimerFire: повтор через [")
         + QString::number(
             std::chrono::duration_cast<std::chrono::minutes>(m_recoveryInterval).count())
         + QStringLiteral("] минут elapsedМинут[") + QString::number(elapsedMinutes)
         + QStringLiteral("] лимитМинут[") + QString::number(kErrorPopupAfterMinutes)
         + QLatin1Char(']'));
    armRecoveryTimer();
}

// Asks the user to retry once the outage has lasted too long. Each way out leaves the recovery
// timer armed, so retries go on whether or not the alert can be shown.
void ServiceTerminals::_showSubscriptionErrorPopup(std::exception_ptr error)
{
    if (m_isErrorPopupShown) {
        // The open popup asks; meanwhile the slow retry goes on by itself.
        armRecoveryTimer();
        return;
    }
    SubscriptionErrorPresenter *presenter = SubscriptionErrorPresenter::current();
    if (!presenter || !presenter->hasContext()) {
        logE(QStringLiteral("Не удалось показать popup: отсутствует контекст"));
        armRecoveryTimer();
        return;
    }
    // Set before the alert is opened: if the alert closed at once, its callback would clear the
    // flag, and setting it afterwards would leave it stuck.
    m_isErrorPopupShown = true;
    // Nobody may be there to tap: keep retrying at the slow pace while it is up.
    armRecoveryTimer();
    const std::weak_ptr<char> alive = m_alive;
    try {
        // The first callback runs a check immediately, ahead of the pending retry; the second
        // clears the flag, so that a later failure can open the popup again.
        presenter->showRepeatAlert(
            RequestTexts::errorUnknown(), alertRepeatText(), errorText(error),
            [this, alive] {
                if (alive.lock())
                    _onSubscriptionTimerFire();
            },
            [this, alive] {
                if (alive.lock())
                    m_isErrorPopupShown = false;
            });
    } catch (const std::exception &showError) {
        // Without the alert nothing would ever retry: fall back to the recovery schedule.
        m_isErrorPopupShown = false;
        logE(QStringLiteral("Не удалось показать popup"), showError);
        armRecoveryTimer();
    }
}

void ServiceTerminals::updateSubscribedAt()
{
    // Both clocks are read together: the wall time appears in the logs, the steady time decides
    // about freshness.
    m_subscribedAt = now();
    m_subscribedAtSteady = UtilsClock::steadyMicros();
}

// ---- configuration ----

void ServiceTerminals::updateConfig(const TerminalConfigData &data)
{
    logI(QStringLiteral("data [") + LogMask::maskedJson(data.toJson()) + QLatin1Char(']'));
    if (!m_connectData)
        return;
    // Replaces the configuration in memory and writes nothing to storage. The next timer check
    // already uses a changed session timeout, because it reads the limit from this reply. Without
    // a connect reply the update is dropped.
    m_connectData = m_connectData->copyWithConfig(m_connectData->config.copyWithData(data));
}

QString ServiceTerminals::getSettingsPin() const
{
    // The pin from the connect reply comes first, then the local setting. The registry is asked
    // beforehand because AppSettings may not be registered, in which case the built-in default is
    // used.
    if (m_connectData && m_connectData->config.data && m_connectData->config.data->settingsPin)
        return *m_connectData->config.data->settingsPin;
    if (Registry::instance().isRegistered<AppSettings>())
        return di<AppSettings>().value(kFallbackPinSetting);
    return AppSettings::defaultValue(kFallbackPinSetting);
}

void ServiceTerminals::clear()
{
    // Forgets the reply in memory and in storage. The timer has to stop as well, since a check
    // without a reply has nothing to renew.
    setData(std::nullopt);
    m_subscriptionTimer.stop();
    m_subscriptionErrorSince.reset();
    m_subscriptionErrorSinceSteady.reset();
}

void ServiceTerminals::dispose()
{
    // Stops the keep-alive and resets its state but leaves the stored reply, unlike clear, so the
    // next start can load it. Running it twice does no harm, which matters because the destructor
    // calls it too.
    m_subscriptionTimer.stop();
    m_subscriptionErrorSince.reset();
    m_subscriptionErrorSinceSteady.reset();
    m_timerCheckRunning = false;
    m_isErrorPopupShown = false;
}
