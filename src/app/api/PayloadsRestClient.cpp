/*
 * Wires two HTTP clients for the payloads service and fetches payloads through the main one. A 401
 * on the main client goes to its refresh interceptor, which repeats the request on the retry
 * client.
 */
#include "PayloadsRestClient.h"

#include "ApiClients.h"
#include "ErrorReportingInterceptor.h"
#include "HttpClientBuilder.h"
#include "RefreshTokenInterceptor.h"

// The refresh interceptor holds a bare pointer to the retry client. m_retryClient is declared
// before m_client, so it is built first and destroyed last; keep that order.
PayloadsRestClient::PayloadsRestClient(const QUrl &baseUrl)
    : m_retryClient(ApiClients::makeRetryClient(baseUrl))
{
    HttpClient *retry = m_retryClient.get();
    // Refresh first, so a repeated request's success replaces the 401 for every later link.
    m_client = HttpClientBuilder::instanceClient(
        [baseUrl, retry](HttpClient &client) {
            client.options().baseUrl = baseUrl;
            client.insertInterceptor(0, std::make_shared<RefreshTokenInterceptor>(retry));
            client.addInterceptor(std::make_shared<ErrorReportingInterceptor>());
        },
        &ApiClients::applyBearerToken, 2);
}

PayloadsRestClient::~PayloadsRestClient() = default;

RestFuture<RootPayload> PayloadsRestClient::getPayload(const QString &code)
{
    // The code "a/b" gives "/api/v1/payload/a%2Fb".
    const QString path
        = QStringLiteral("/api/v1/payload/") + QString::fromLatin1(QUrl::toPercentEncoding(code));
    return m_client->fetch(m_client->prepare("GET", path)).map([](const HttpResponse &response) {
        return RootPayload::fromJson(JsonReader::parseObject(response.body));
    });
}
