/*
 * Builds two HTTP clients for one base address and sends the terminals service's PUT and POST
 * calls through the main one. The retry client is built first, because the main client's token
 * refresh interceptor is given a pointer to it. Each call prepares a request from a path and a
 * model's JSON, sets the content type, fetches it and maps the reply body to a response model.
 */
#include "TerminalsRestClient.h"

#include "ApiClients.h"
#include "CompactLogInterceptor.h"
#include "ErrorReportingInterceptor.h"
#include "HttpClientBuilder.h"
#include "JsonReader.h"
#include "RefreshTokenInterceptor.h"

#include <QUrlQuery>

namespace {
QString segment(const QString &text)
{
    // Percent-encoding also covers the slash, so "a/b" becomes "a%2Fb" and stays one path segment.
    // The result is plain ASCII, which Latin-1 holds without loss.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The parameters run in the opposite order to the path, where the terminal comes first. Both are
// texts, so swapped arguments would compile.
QString componentPath(const QString &componentKey, const QString &terminalId)
{
    return QStringLiteral("/api/v1/terminals/") + segment(terminalId)
        + QStringLiteral("/components/") + segment(componentKey);
}

void setJsonBody(HttpRequest &request)
{
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
}
} // namespace

TerminalsRestClient::TerminalsRestClient(const QUrl &baseUrl)
    : m_retryClient(ApiClients::makeRetryClient(baseUrl))
{
    // The raw pointer stays valid for the main client's whole life: m_retryClient is declared
    // before m_client, so it is built earlier and destroyed later. Keep that member order.
    HttpClient *retry = m_retryClient.get();
    m_client = HttpClientBuilder::instanceClient(
        [baseUrl, retry](HttpClient &client) {
            client.options().baseUrl = baseUrl;
            client.addInterceptor(std::make_shared<CompactLogInterceptor>());
            client.addInterceptor(std::make_shared<RefreshTokenInterceptor>(retry));
            client.addInterceptor(std::make_shared<ErrorReportingInterceptor>());
        },
        &ApiClients::applyBearerToken, 1);
}

TerminalsRestClient::~TerminalsRestClient() = default;

QString TerminalsRestClient::connectPath(const QString &componentKey, const QString &terminalId)
{
    return componentPath(componentKey, terminalId) + QStringLiteral("/connect");
}

QString TerminalsRestClient::taskPath(const QString &componentKey, const QString &terminalId)
{
    return componentPath(componentKey, terminalId) + QStringLiteral("/tasks");
}

RestFuture<ConnectResponse> TerminalsRestClient::sendConnect(const QString &componentKey,
                                                             const ConnectData &data,
                                                             const QString &terminalId)
{
    HttpRequest request = m_client->prepare("PUT", connectPath(componentKey, terminalId),
                                            JsonText::dumpBytes(data.toJson()),
                                            { { HttpRequest::kExtraSecretBodies, true } });
    setJsonBody(request);
    return m_client->fetch(std::move(request)).map([](const HttpResponse &response) {
        return ConnectResponse::fromJson(JsonReader(JsonReader::parseObject(response.body)));
    });
}

RestFuture<TaskResponse> TerminalsRestClient::sendTask(const QString &componentKey,
                                                       const TaskData &data,
                                                       std::optional<bool> sync,
                                                       const QString &terminalId)
{
    HttpRequest request = m_client->prepare("POST", taskPath(componentKey, terminalId),
                                            JsonText::dumpBytes(data.toJson()));
    // An explicit false still sends "?sync=false"; only an empty optional leaves the query out.
    if (sync) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("sync"),
                           *sync ? QStringLiteral("true") : QStringLiteral("false"));
        request.url.setQuery(query);
    }
    setJsonBody(request);
    return m_client->fetch(std::move(request)).map([](const HttpResponse &response) {
        return TaskResponse::fromJson(JsonReader(JsonReader::parseObject(response.body)));
    });
}
