#include "ServiceAuth.h"

#include "ApiUnknownError.h"
#include "AppSettings.h"
#include "AuthRestClient.h"
#include "Log.h"
#include "Request.h"
#include "ServicePayloads.h"
#include "ToolsStorage.h"

void ServiceAuth::init()
{
    ToolsStorage &storage = di<ToolsStorage>();
    const std::optional<QString> stored = storage.getStringNullable(kKeyStorageAuthData);
    if (!stored)
        return;
    try {
        m_authData = AuthData::fromJson(JsonReader::parseObject(stored->toUtf8()));
    } catch (const std::exception &error) {
        // A token we cannot read is as good as none: a new one is fetched when needed.
        m_authData.reset();
        storage.remove(kKeyStorageAuthData);
        logE(QStringLiteral("Сохранённый токен не читается, удалён"), error);
    }
}

RestFuture<AuthData> ServiceAuth::getNewToken(bool withProgress)
{
    RestPromise<AuthData> promise;
    const QString password = Registry::instance().isRegistered<AppSettings>()
        ? di<AppSettings>().value(kPasswordSetting)
        : AppSettings::defaultValue(kPasswordSetting);
    auto request = Request<AuthData>::create(
        di<AuthRestClient>().getToken(password, AuthRestClient::kRealm, kUsername), false, false);
    request->onResponse.append([this, promise](const AuthData &data) {
        setAuthData(data);
        promise.complete(data);
    });
    request->onFinishWithError.append([promise](const ResponseDetails<AuthData> &details) {
        if (details.errorApi)
            promise.fail(std::make_exception_ptr(*details.errorApi));
        else if (details.errorNetwork)
            promise.fail(details.errorNetwork->toExceptionPtr());
        else if (details.errorInternal)
            promise.fail(details.errorInternal->toExceptionPtr());
        else
            promise.failWith(ApiUnknownError(QStringLiteral("Failed auth.getToken")));
    });
    if (withProgress)
        request->withProgressDialog();
    request->send().then(
        [promise](const ResponseDetails<AuthData> &details) {
            // Cancelled through the overlay: no callback ran, so end the wait here.
            if (details.isSkipped())
                promise.failWith(
                    ApiUnknownError(QStringLiteral("Failed auth.getToken: cancelled")));
        },
        [](std::exception_ptr) {});
    return promise.future();
}

void ServiceAuth::setAuthData(std::optional<AuthData> data)
{
    // The token values never reach the log.
    logI(QStringLiteral("Вызван "));
    m_authData = std::move(data);
    ToolsStorage &storage = di<ToolsStorage>();
    if (m_authData)
        storage.putString(kKeyStorageAuthData, m_authData->toJsonString());
    else
        storage.remove(kKeyStorageAuthData);
}

void ServiceAuth::clear()
{
    setAuthData(std::nullopt);
}

void ServiceAuth::clearApp()
{
    clear();
    di<ServicePayloads>().clear();
}

std::optional<QString> ServiceAuth::accessToken() const
{
    if (!m_authData || m_authData->accessToken.isEmpty())
        return std::nullopt;
    return m_authData->accessToken;
}

bool ServiceAuth::isContainsToken() const
{
    return m_authData
        && (!m_authData->accessToken.isEmpty() || !m_authData->refreshToken.isEmpty());
}
