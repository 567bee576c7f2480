#pragma once

#include "AuthData.h"
#include "AuthProvider.h"
#include "RestFuture.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Holds the access token of the plug-in backend: gets it from the authentication service
// with the password grant, keeps it in memory and in the protected store (SecretStore, never
// in clear in the key-value store), forgets it on demand.
class ServiceAuth : public AuthProvider
{
public:
    static inline const QString kKeyStorageAuthData
        = QStringLiteral("ServiceAuth.keyStorageAuthData");
    static inline const QString kUsername = QStringLiteral("guest-screen-app");
    static inline const QString kPasswordSetting = QStringLiteral("auth/password");

    // Loads the stored token from the protected store (a token an older version kept in clear
    // is moved there); one that no longer decodes is dropped (and logged). `done` runs when
    // the store has answered.
    void init(std::function<void()> done = {});

    // Asks for a new token (the password from the deployment settings) and keeps it. No
    // error is shown to the user by this request itself. Fails with the request's error, or
    // with ApiUnknownError when the user cancelled the progress overlay. A call while a
    // request is under way waits for that one: a burst of refreshes costs one request.
    RestFuture<AuthData> getNewToken(bool withProgress) override;

    void setAuthData(std::optional<AuthData> data);
    void clear();
    // Forgets the token and the plug-in payload.
    void clearApp() override;

    const std::optional<AuthData> &authData() const { return m_authData; }
    bool hasAuthData() const override { return m_authData.has_value(); }
    std::optional<QString> accessToken() const override;
    bool isContainsToken() const override;
    // Token requests that failed without a refusal of the credentials (5xx, time-out, no
    // answer), since creation; each is logged and counted in the health summary too.
    int unavailableCount() const { return m_unavailableCount; }

private:
    // True when the text decodes; else the token is dropped and that is logged.
    bool applyStoredText(const QString &text);
    void noteUnavailable(const QString &reason);

    std::optional<AuthData> m_authData;
    // Tells a stored token read late from one set meanwhile.
    quint64 m_generation = 0;
    int m_unavailableCount = 0;
    // The callers of the token request under way (null: none is).
    std::shared_ptr<std::vector<RestPromise<AuthData>>> m_refreshWaiters;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
