/*
 * Answers password-grant token requests on a fake HTTP server. The constructor registers a POST
 * handler that checks the form and replies with either numbered token data or a 401 error. The
 * handler captures this object, which must therefore outlive any request the server passes to it.
 */
#include "FakeAuthService.h"

FakeAuthService::FakeAuthService(FakeHttpServer &server, const QString &prefix,
                                 const QString &password)
    : m_server(server)
    , m_prefix(prefix)
    , m_password(password)
{
    m_server.on("POST", tokenPath(),
                [this](const FakeRequest &request) { return answer(request); });
}

QJsonObject FakeAuthService::authDataJson(const QString &accessToken)
{
    return QJsonObject {
        { QStringLiteral("access_token"), accessToken },
        { QStringLiteral("expires_in"), 300 },
        { QStringLiteral("refresh_expires_in"), 1800 },
        { QStringLiteral("refresh_token"), QStringLiteral("refresh-") + accessToken },
        { QStringLiteral("token_type"), QStringLiteral("Bearer") },
        { QStringLiteral("not-before-policy"), 0 },
        { QStringLiteral("session_state"), QStringLiteral("session-1") },
        { QStringLiteral("scope"), QStringLiteral("profile email") },
    };
}

FakeReply FakeAuthService::answer(const FakeRequest &request)
{
    const QUrlQuery form = request.form();
    // Every condition must hold, and clearing m_accepting rejects even correct credentials. The
    // password is fully decoded because the default decoding may leave some characters
    // percent-encoded, such as %25.
    const bool valid = m_accepting
        && request.header("Content-Type").startsWith("application/x-www-form-urlencoded")
        && form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("password")
        && form.queryItemValue(QStringLiteral("client_id")) == QLatin1String("services-cli")
        && form.queryItemValue(QStringLiteral("username")) == QLatin1String("guest-screen-app")
        && form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) == m_password;
    if (!valid) {
        return FakeReply::json(
            QJsonObject { { QStringLiteral("error"), QStringLiteral("invalid_grant") },
                          { QStringLiteral("error_description"),
                            QStringLiteral("Invalid user credentials") } },
            401);
    }
    // Only accepted requests advance the counter, so each gets a new token: from 0, the first is
    // token-1 with refresh-token-1.
    m_lastToken = QStringLiteral("token-") + QString::number(++m_issued);
    return FakeReply::json(authDataJson(m_lastToken));
}
