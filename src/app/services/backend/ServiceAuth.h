#pragma once

#include "AuthData.h"
#include "AuthProvider.h"
#include "RestFuture.h"

#include <QString>
#include <optional>

// Holds the access token of the plug-in backend: gets it from the authentication service
// with the password grant, keeps it in memory and in the store, forgets it on demand.
class ServiceAuth : public AuthProvider
{
public:
    static inline const QString kKeyStorageAuthData
        = QStringLiteral("ServiceAuth.keyStorageAuthData");
    static inline const QString kUsername = QStringLiteral("guest-screen-app");
    static inline const QString kPasswordSetting = QStringLiteral("auth/password");

    // Loads the stored token; one that no longer decodes is dropped (and logged).
    void init();

    // Asks for a new token (the password from the deployment settings) and keeps it. No
    // error is shown to the user by this request itself. Fails with the request's error, or
    // with ApiUnknownError when the user cancelled the progress overlay.
    RestFuture<AuthData> getNewToken(bool withProgress) override;

    void setAuthData(std::optional<AuthData> data);
    void clear();
    // Forgets the token and the plug-in payload.
    void clearApp() override;

    const std::optional<AuthData> &authData() const { return m_authData; }
    bool hasAuthData() const override { return m_authData.has_value(); }
    std::optional<QString> accessToken() const override;
    bool isContainsToken() const override;

private:
    std::optional<AuthData> m_authData;
};
