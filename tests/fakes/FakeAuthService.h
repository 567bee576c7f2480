#pragma once

#include "FakeHttpServer.h"

// The authentication service's token endpoint: a password grant for "guest-screen-app"
// with the expected password gets a fresh token ("token-1", "token-2", ...); anything else
// gets 401 {"error":"invalid_grant",...}.
class FakeAuthService
{
public:
    static inline const QString kPassword = QStringLiteral("guest-screen-local");
    static inline const QString kTokenPath
        = QStringLiteral("/realms/master/protocol/openid-connect/token");

    explicit FakeAuthService(FakeHttpServer &server,
                             const QString &prefix = QStringLiteral("/auth"),
                             const QString &password = kPassword);

    // The base URL the auth client is given.
    QUrl baseUrl() const { return m_server.url(m_prefix); }
    QString tokenPath() const { return m_prefix + kTokenPath; }

    int tokenRequests() const { return m_server.count("POST", tokenPath()); }
    // The last token handed out, empty before the first.
    QString lastToken() const { return m_lastToken; }
    // false: every token request is rejected with 401.
    void setAccepting(bool accepting) { m_accepting = accepting; }

    // A complete token reply for this access token.
    static QJsonObject authDataJson(const QString &accessToken);

private:
    FakeReply answer(const FakeRequest &request);

    FakeHttpServer &m_server;
    QString m_prefix;
    QString m_password;
    bool m_accepting = true;
    int m_issued = 0;
    QString m_lastToken;
};
