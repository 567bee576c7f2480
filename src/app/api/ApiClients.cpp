/*
 * Builds the retry client and supplies the hook that gives its requests their bearer token. The
 * hook asks the provider at call time, so a renewed token is picked up without rebuilding the
 * client.
 */
#include "ApiClients.h"

#include "AuthProvider.h"
#include "CompactLogInterceptor.h"
#include "ErrorReportingInterceptor.h"
#include "HttpClientBuilder.h"

void ApiClients::applyBearerToken(HttpRequest &request)
{
    if (request.hasExtra(HttpRequest::kExtraNotAuth))
        return;
    AuthProvider *auth = AuthProvider::current();
    if (!auth)
        return;
    // With no token held, an Authorization header already on the request stays as it was.
    if (const std::optional<QString> header = auth->bearerHeader())
        request.headers.set(QStringLiteral("Authorization"), *header);
}

std::unique_ptr<HttpClient> ApiClients::makeRetryClient(const QUrl &baseUrl)
{
    return HttpClientBuilder::instanceClient(
        [baseUrl](HttpClient &client) {
            client.options().baseUrl = baseUrl;
            client.addInterceptor(std::make_shared<CompactLogInterceptor>());
            client.addInterceptor(std::make_shared<ErrorReportingInterceptor>());
        },
        &ApiClients::applyBearerToken, 1);
}
