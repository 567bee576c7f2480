/*
 * Sends the password grant as a form and reads the JSON reply into AuthData. The request is marked
 * as having secret bodies when it is prepared, before it is handed to fetch().
 */
#include "AuthRestClient.h"

#include "ErrorReportingInterceptor.h"
#include "HttpClientBuilder.h"

#include <QUrl>

namespace {
QByteArray field(const char *name, const QString &value)
{
    // Encoding keeps a value from breaking the form apart: "a&b=c" becomes "a%26b%3Dc". The name
    // is written as it is, so it must need no encoding.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}
} // namespace

AuthRestClient::AuthRestClient(const QUrl &baseUrl)
{
    // The request hook is empty: this client obtains the token, so it adds none to its own
    // requests.
    m_client = HttpClientBuilder::instanceClient(
        [baseUrl](HttpClient &client) {
            client.options().baseUrl = baseUrl;
            client.addInterceptor(std::make_shared<ErrorReportingInterceptor>());
        },
        [](HttpRequest &) {}, 2);
}

QByteArray AuthRestClient::formBody(const QString &password, const QString &username)
{
    return field("grant_type", QStringLiteral("password")) + '&' + field("client_id", kClientId)
        + '&' + field("username", username) + '&' + field("password", password);
}

RestFuture<AuthData> AuthRestClient::getToken(const QString &password, const QString &realm,
                                              const QString &username)
{
    // The realm is encoded to stay one path segment, "a/b" becoming "a%2Fb". The encoded bytes are
    // plain ASCII, so fromLatin1() loses nothing.
    HttpRequest request = m_client->prepare(
        "POST",
        QStringLiteral("/realms/") + QString::fromLatin1(QUrl::toPercentEncoding(realm))
            + QStringLiteral("/protocol/openid-connect/token"),
        formBody(password, username), { { HttpRequest::kExtraSecretBodies, true } });
    request.headers.set(QStringLiteral("Content-Type"),
                        QStringLiteral("application/x-www-form-urlencoded"));
    return m_client->fetch(std::move(request)).map([](const HttpResponse &response) {
        return AuthData::fromJson(JsonReader::parseObject(response.body));
    });
}
