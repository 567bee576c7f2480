/*
 * Builds a client in a fixed order: time-outs, the request-configuring link, an optional log link,
 * then the caller's own changes. The time-out is one process-wide value read while a client is
 * built, so setTimeout leaves existing clients as they are.
 */
#include "HttpClientBuilder.h"

#include "CompactLogInterceptor.h"
#include "DetailedLogInterceptor.h"

namespace {
std::chrono::milliseconds &currentTimeout()
{
    static std::chrono::milliseconds value = HttpClientBuilder::kDefaultTimeout;
    return value;
}
} // namespace

std::chrono::milliseconds HttpClientBuilder::timeout()
{
    return currentTimeout();
}

void HttpClientBuilder::setTimeout(std::chrono::milliseconds timeout)
{
    currentTimeout() = timeout.count() > 0 ? timeout : kDefaultTimeout;
}

std::unique_ptr<HttpClient>
HttpClientBuilder::instanceClient(const std::function<void(HttpClient &)> &configureClient,
                                  RequestConfigureInterceptor::Configure configureRequest,
                                  int logType)
{
    auto client = std::make_unique<HttpClient>();
    client->setAllTimeouts(timeout());
    client->addInterceptor(
        std::make_shared<RequestConfigureInterceptor>(std::move(configureRequest)));
    if (logType == 2)
        client->addInterceptor(std::make_shared<CompactLogInterceptor>());
    else if (logType == 3)
        client->addInterceptor(std::make_shared<DetailedLogInterceptor>());
    // Runs last, so the caller sees the chain built so far and can override the time-outs or
    // insert links ahead of the log.
    if (configureClient)
        configureClient(*client);
    return client;
}
