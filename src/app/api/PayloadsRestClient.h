#pragma once

#include "HttpClient.h"
#include "RestFuture.h"
#include "RootPayload.h"

#include <memory>

// The payloads service: the plug-in payload for a connection code.
class PayloadsRestClient
{
public:
    explicit PayloadsRestClient(const QUrl &baseUrl);
    ~PayloadsRestClient();

    // GET "/api/v1/payload/" + code (the code percent-encoded, so it stays one path segment).
    RestFuture<RootPayload> getPayload(const QString &code);

    HttpClient &client() { return *m_client; }
    HttpClient &retryClient() { return *m_retryClient; }

private:
    std::unique_ptr<HttpClient> m_retryClient;
    std::unique_ptr<HttpClient> m_client;
};
