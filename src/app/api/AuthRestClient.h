#pragma once

#include "AuthData.h"
#include "HttpClient.h"
#include "RestFuture.h"

#include <memory>

// The token endpoint of the authentication service (an OpenID Connect password grant).
class AuthRestClient
{
public:
    static inline const QString kClientId = QStringLiteral("services-cli");
    static inline const QString kRealm = QStringLiteral("master");

    explicit AuthRestClient(const QUrl &baseUrl);

    // POST "/realms/<realm>/protocol/openid-connect/token", form-encoded. The request and
    // its reply carry credentials and are marked so that no log or report shows them.
    RestFuture<AuthData> getToken(const QString &password, const QString &realm,
                                  const QString &username);

    HttpClient &client() { return *m_client; }

    static QByteArray formBody(const QString &password, const QString &username);

private:
    std::unique_ptr<HttpClient> m_client;
};
