#pragma once

#include "HttpClient.h"
#include "RequestConfigureInterceptor.h"

#include <chrono>
#include <functional>
#include <memory>

// Makes the HTTP clients of the REST clients: fixed time-outs, the request-configuring
// hook first in the chain, then the request log.
class HttpClientBuilder
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout { 30000 };

    // logType 2: the compact log; 3: the detailed log; anything else: no log link.
    static std::unique_ptr<HttpClient>
    instanceClient(const std::function<void(HttpClient &)> &configureClient,
                   RequestConfigureInterceptor::Configure configureRequest, int logType = 2);

    // The connect, send and receive time-out of every client made from now on.
    static std::chrono::milliseconds timeout();
    // Tests shorten it; a value of 0 or less restores the default.
    static void setTimeout(std::chrono::milliseconds timeout);
};
