/*
 * Stands in for the app's authentication, with the token state held in `data`. A test presets
 * `data` or lets a successful getNewToken() fill it; the queries answer from it and clearApp()
 * empties it. The two counters let a test check how often the code under test asked for a token or
 * gave up the session.
 */
#pragma once

#include "AuthProvider.h"

#include <functional>
#include <stdexcept>

// A scripted authentication service for REST tests. Register it with
// Registry::instance().registerSingleton<AuthProvider>(std::make_unique<TestAuthProvider>()).
// getNewToken runs `newToken` (by default it fails) and keeps what it yields.
class TestAuthProvider : public AuthProvider
{
public:
    std::optional<AuthData> data;
    int clearAppCalls = 0;
    int newTokenCalls = 0;
    std::function<RestFuture<AuthData>(bool withProgress)> newToken;

    static AuthData authData(const QString &accessToken,
                             const QString &refreshToken = QStringLiteral("r"))
    {
        AuthData d;
        d.accessToken = accessToken;
        d.refreshToken = refreshToken;
        d.tokenType = QStringLiteral("Bearer");
        return d;
    }

    bool hasAuthData() const override { return data.has_value(); }
    std::optional<QString> accessToken() const override
    {
        if (!data || data->accessToken.isEmpty())
            return std::nullopt;
        return data->accessToken;
    }
    bool isContainsToken() const override
    {
        // A refresh token alone is enough here, though accessToken() then yields nothing.
        return data && (!data->accessToken.isEmpty() || !data->refreshToken.isEmpty());
    }
    RestFuture<AuthData> getNewToken(bool withProgress) override
    {
        ++newTokenCalls;
        if (!newToken)
            return RestFuture<AuthData>::failed(
                std::make_exception_ptr(std::runtime_error("no token source")));
        // The callback holds `this`, so the provider has to live until it has run.
        return newToken(withProgress).map([this](const AuthData &fresh) {
            data = fresh;
            return fresh;
        });
    }
    void clearApp() override
    {
        ++clearAppCalls;
        data.reset();
    }
};
