#pragma once

#include "AuthData.h"
#include "Registry.h"
#include "RequestFailure.h"
#include "RestFuture.h"

#include <QString>
#include <optional>

// The authentication service as the REST layer needs it (the bearer token, the token
// refresh, the reaction to a rejected token). ServiceAuth provides it; it is registered in
// the registry under this type.
class AuthProvider
{
public:
    virtual ~AuthProvider() = default;

    // Whether auth data is held at all (even with empty tokens).
    virtual bool hasAuthData() const = 0;
    // The access token held now, when there is a non-empty one.
    virtual std::optional<QString> accessToken() const = 0;
    // True when the access token or the refresh token is a non-empty text.
    virtual bool isContainsToken() const = 0;
    // Asks the authentication service for a new token and keeps it.
    virtual RestFuture<AuthData> getNewToken(bool withProgress) = 0;
    // Forgets the token and the plug-in payload.
    virtual void clearApp() = 0;

    // "Bearer <token>" for the token held now, or nothing.
    std::optional<QString> bearerHeader() const
    {
        const std::optional<QString> token = accessToken();
        if (!token)
            return std::nullopt;
        return QStringLiteral("Bearer ") + *token;
    }

    // Whether a failed token request is a definite refusal of the credentials by the token
    // endpoint: an OAuth error answer (400 "invalid_grant", 401 "invalid_client", ...). A
    // failure to reach or hear from the service (5xx, time-out, no answer, a reply that does
    // not read) is not: the credentials stand.
    static bool isCredentialsRefused(std::exception_ptr failure)
    {
        const RequestFailure reason = RequestFailure::fromException(failure);
        std::optional<int> status;
        if (const RequestException *api = reason.requestException())
            status = api->statusCode();
        else if (const HttpError *http = reason.httpError(); http && http->response())
            status = http->response()->statusCode;
        return status == 400 || status == 401;
    }

    static AuthProvider *current()
    {
        if (!Registry::instance().isRegistered<AuthProvider>())
            return nullptr;
        return &di<AuthProvider>();
    }
};
