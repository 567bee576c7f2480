/*
 * Keeps the current token in m_authData and a copy of it in protected storage. init fills the
 * memory copy at start, either from a clear-text entry or through an asynchronous read of
 * SecretStore. getNewToken lets concurrent callers share one request and passes the answer to
 * setAuthData, which updates memory and storage together. m_generation shows a pending read that
 * the token has changed since, and m_alive shows callbacks whether the service still exists. A
 * failed request leaves the token in place, while clearApp drops it along with the payload.
 */
#include "ServiceAuth.h"

#include "ApiUnknownError.h"
#include "AppSettings.h"
#include "AuthRestClient.h"
#include "EventPairingLost.h"
#include "Log.h"
#include "Request.h"
#include "SecretStore.h"
#include "ServiceConnectionHealth.h"
#include "ServicePayloads.h"
#include "ToolsEventBus.h"
#include "ToolsStorage.h"

void ServiceAuth::init(std::function<void()> done)
{
    const std::weak_ptr<char> alive = m_alive;
    // Compared again when the read returns. If init starts at 0 and setAuthData raises the counter
    // to 1 meanwhile, 0 != 1 and the stored text is ignored.
    const quint64 generation = m_generation;
    // The result is not looked at: done also runs after a failed read, write or removal, so
    // start-up goes on without a token. It is skipped once the service is gone.
    const auto finish = [alive, done](const SecretResult &) {
        if (alive.lock() && done)
            done();
    };
    ToolsStorage &storage = di<ToolsStorage>();
    const std::optional<QString> clearText = storage.getStringNullable(kKeyStorageAuthData);
    if (clearText) {
        // An older version kept the token in clear: it moves into protected storage, and the
        // clear copy goes either way.
        storage.remove(kKeyStorageAuthData);
        storage.flush();
        // Applied before the write starts, so the token is usable in memory even if moving it
        // fails.
        if (!applyStoredText(*clearText)) {
            di<SecretStore>().remove(kKeyStorageAuthData, finish);
            return;
        }
        di<SecretStore>().write(kKeyStorageAuthData, *clearText,
                                [finish](const SecretResult &result) {
                                    if (result.isError())
                                        logE(QStringLiteral("Не удалось перенести токен в "
                                                            "защищенное хранилище"),
                                             result.error);
                                    finish(result);
                                });
        return;
    }
    di<SecretStore>().read(
        kKeyStorageAuthData, [this, alive, generation, finish](const SecretResult &result) {
            if (!alive.lock())
                return;
            if (generation != m_generation) {
                // setAuthData ran meanwhile: its token is newer than the stored one.
            } else if (result.isOk()) {
                if (!applyStoredText(result.value))
                    di<SecretStore>().remove(kKeyStorageAuthData, [](const SecretResult &) {});
            } else if (result.isError()) {
                logE(QStringLiteral("Не удалось прочитать сохранённый токен"), result.error);
            }
            finish(result);
        });
}

bool ServiceAuth::applyStoredText(const QString &text)
{
    try {
        m_authData = AuthData::fromJson(JsonReader::parseObject(text.toUtf8()));
        return true;
    } catch (const std::exception &error) {
        // A token we cannot read is as good as none: a new one is fetched when needed.
        m_authData.reset();
        logE(QStringLiteral("Сохранённый токен не читается, удалён"), error);
        return false;
    }
}

RestFuture<AuthData> ServiceAuth::getNewToken(bool withProgress)
{
    RestPromise<AuthData> promise;
    // Several clients answered 401 at once: they all wait for the token request under way.
    // A second request would replace the token the first one just handed out.
    if (m_refreshWaiters) {
        // Joins the running request; the promise is settled with the same token or error as the
        // first caller's.
        m_refreshWaiters->push_back(promise);
        return promise.future();
    }
    auto waiters = std::make_shared<std::vector<RestPromise<AuthData>>>();
    waiters->push_back(promise);
    m_refreshWaiters = waiters;
    const std::weak_ptr<char> alive = m_alive;
    // Ends the refresh: the callers waiting for it, taken once.
    const auto settle = [this, alive, waiters] {
        // The list is detached before any waiter is completed, so a waiter that calls getNewToken
        // again starts a new request instead of joining a finished one. The exchange empties the
        // list: with three waiters the first call returns three and a later one returns none, so
        // no promise is settled twice.
        if (alive.lock() && m_refreshWaiters == waiters)
            m_refreshWaiters.reset();
        return std::exchange(*waiters, {});
    };
    const QString password = Registry::instance().isRegistered<AppSettings>()
        ? di<AppSettings>().value(kPasswordSetting)
        : AppSettings::defaultValue(kPasswordSetting);
    auto request = Request<AuthData>::create(
        di<AuthRestClient>().getToken(password, AuthRestClient::kRealm, kUsername), false, false);
    request->onResponse.append([this, settle](const AuthData &data) {
        // The token is stored first, so a waiter that resumes and asks for accessToken gets the
        // new one.
        setAuthData(data);
        for (const RestPromise<AuthData> &waiter : settle())
            waiter.complete(data);
    });
    request->onFinishWithError.append([this, alive,
                                       settle](const ResponseDetails<AuthData> &details) {
        // The first error present wins, in the order API, network, internal; the fallback makes
        // sure waiters never receive a null exception.
        std::exception_ptr error;
        if (details.errorApi)
            error = std::make_exception_ptr(*details.errorApi);
        else if (details.errorNetwork)
            error = details.errorNetwork->toExceptionPtr();
        else if (details.errorInternal)
            error = details.errorInternal->toExceptionPtr();
        else
            error
                = std::make_exception_ptr(ApiUnknownError(QStringLiteral("Failed auth.getToken")));
        // Refused credentials are an answer from the service, so they do not count as
        // unavailability. The waiters get the error in both cases.
        if (alive.lock() && !isCredentialsRefused(error))
            noteUnavailable(RequestFailure::fromException(error).text());
        for (const RestPromise<AuthData> &waiter : settle())
            waiter.fail(error);
    });
    if (withProgress)
        request->withProgressDialog();
    request->send().then(
        [settle](const ResponseDetails<AuthData> &details) {
            // Cancelled through the overlay: no callback ran, so end the wait here.
            if (!details.isSkipped())
                return;
            for (const RestPromise<AuthData> &waiter : settle())
                waiter.failWith(ApiUnknownError(QStringLiteral("Failed auth.getToken: cancelled")));
        },
        [](std::exception_ptr) {});
    return promise.future();
}

void ServiceAuth::setAuthData(std::optional<AuthData> data)
{
    // The token values never reach the log.
    logI(QStringLiteral("Вызван "));
    // Raised for an empty value too, so a read still pending in init cannot bring back a token
    // that clear() has dropped.
    ++m_generation;
    m_authData = std::move(data);
    ToolsStorage &storage = di<ToolsStorage>();
    // init prefers the clear-text entry over SecretStore, so one left here would replace this
    // newer token at the next start.
    if (storage.getStringNullable(kKeyStorageAuthData)) {
        storage.remove(kKeyStorageAuthData);
        storage.flush();
    }
    const auto report = [](const SecretResult &result) {
        if (result.isError())
            logE(QStringLiteral("Не удалось сохранить токен"), result.error);
    };
    // Memory is already updated at this point; if the write fails, the error is logged and the
    // token keeps working until the process ends.
    if (m_authData)
        di<SecretStore>().write(kKeyStorageAuthData, m_authData->toJsonString(), report);
    else
        di<SecretStore>().remove(kKeyStorageAuthData, report);
}

void ServiceAuth::noteUnavailable(const QString &reason)
{
    ++m_unavailableCount;
    logE(QStringLiteral("Сервис авторизации недоступен, токен и данные подключения сохранены"),
         reason);
    if (Registry::instance().isRegistered<ServiceConnectionHealth>())
        di<ServiceConnectionHealth>().markAuthUnavailable();
}

void ServiceAuth::clear()
{
    setAuthData(std::nullopt);
}

void ServiceAuth::clearApp()
{
    // Token and payload go before the event is posted, so its receivers already find the token
    // gone.
    clear();
    di<ServicePayloads>().clear();
    logE(QStringLiteral("Токен и данные подключения удалены: экран отвязан от терминала"));
    if (Registry::instance().isRegistered<ToolsEventBus>())
        di<ToolsEventBus>().post(EventPairingLost());
}

std::optional<QString> ServiceAuth::accessToken() const
{
    // An empty access token counts as none, which spares callers a check for an empty string.
    if (!m_authData || m_authData->accessToken.isEmpty())
        return std::nullopt;
    return m_authData->accessToken;
}

bool ServiceAuth::isContainsToken() const
{
    // A refresh token alone is enough: with an empty access token and a filled refresh token this
    // returns true while accessToken() returns nothing.
    return m_authData
        && (!m_authData->accessToken.isEmpty() || !m_authData->refreshToken.isEmpty());
}
