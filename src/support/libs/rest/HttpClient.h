#pragma once

#include "HttpInterceptor.h"
#include "RestFuture.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

// An HTTP client with base options and an ordered interceptor chain, on Qt's network
// access manager. Everything runs on the thread that made it (the UI thread).
class HttpClient
{
public:
    struct Options
    {
        QUrl baseUrl;
        std::chrono::milliseconds connectTimeout { 30000 };
        std::chrono::milliseconds sendTimeout { 30000 };
        std::chrono::milliseconds receiveTimeout { 30000 };
    };

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    Options &options() { return m_options; }
    const Options &options() const { return m_options; }
    void setAllTimeouts(std::chrono::milliseconds timeout);

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    void insertInterceptor(int index, std::shared_ptr<HttpInterceptor> interceptor);
    const QList<std::shared_ptr<HttpInterceptor>> &interceptors() const { return m_interceptors; }

    // A request for `path` under the base URL ("/x" after "http://h/base" gives
    // "http://h/base/x"), with the client's time-outs.
    HttpRequest prepare(const QByteArray &method, const QString &path,
                        std::optional<QByteArray> body = std::nullopt,
                        const QVariantMap &extras = {}) const;

    // Runs the request through the chain and the network. The future fails with an
    // HttpError for every failed exchange.
    RestFuture<HttpResponse> fetch(HttpRequest request);

    QNetworkAccessManager &network() { return *m_network; }

private:
    Options m_options;
    QList<std::shared_ptr<HttpInterceptor>> m_interceptors;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
