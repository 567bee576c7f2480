/*
 * Keeps the options and the interceptor chain, and turns a path into a request and a request into
 * a future. prepare copies the options as they stand, so later option changes leave a prepared
 * request alone. fetch passes the chain by value, so links added afterwards join only later calls.
 */
#include "HttpClient.h"

#include "HttpCall.h"

HttpClient::HttpClient()
    : m_network(std::make_unique<QNetworkAccessManager>())
{
}

HttpClient::~HttpClient() = default;

void HttpClient::setAllTimeouts(std::chrono::milliseconds timeout)
{
    m_options.connectTimeout = timeout;
    m_options.sendTimeout = timeout;
    m_options.receiveTimeout = timeout;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    if (interceptor)
        m_interceptors.append(std::move(interceptor));
}

void HttpClient::insertInterceptor(int index, std::shared_ptr<HttpInterceptor> interceptor)
{
    // Positions out of range are clamped: with two links, -1 inserts at 0 and 9 inserts at 2.
    if (interceptor)
        m_interceptors.insert(qBound(0, index, int(m_interceptors.size())), std::move(interceptor));
}

HttpRequest HttpClient::prepare(const QByteArray &method, const QString &path,
                                std::optional<QByteArray> body, const QVariantMap &extras) const
{
    HttpRequest request;
    request.method = method;
    QString base = m_options.baseUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString tail = path;
    if (!tail.isEmpty() && !tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    request.url = QUrl(base + tail);
    request.body = std::move(body);
    request.extras = extras;
    // totalTimeout and maxResponseBytes are not client options, so they keep HttpRequest's
    // defaults.
    request.connectTimeout = m_options.connectTimeout;
    request.sendTimeout = m_options.sendTimeout;
    request.receiveTimeout = m_options.receiveTimeout;
    return request;
}

RestFuture<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    auto call = std::make_shared<HttpCall>(QPointer<QNetworkAccessManager>(m_network.get()),
                                           m_interceptors);
    // Taken before the chain starts, because a link may end the call inside runRequest.
    RestFuture<HttpResponse> future = call->future();
    call->runRequest(0, std::move(request));
    return future;
}
