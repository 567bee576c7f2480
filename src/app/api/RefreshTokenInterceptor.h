#pragma once

#include "FailedRequestInterceptor.h"
#include "HttpClient.h"
#include "QueuedHttpInterceptor.h"

// On a 401 fetches a new token and repeats the request through the retry client (which
// has no refresh link of its own, so a repeated request is never refreshed again). Errors
// are handled one at a time, so a burst of 401s costs one token request: the later ones
// find their token outdated and are repeated with the new one.
class RefreshTokenInterceptor : public QueuedHttpInterceptor
{
public:
    // The retry client belongs to the REST client that owns this interceptor too.
    explicit RefreshTokenInterceptor(HttpClient *retryClient);

protected:
    void onQueuedError(HttpError error, const ErrorHandler &handler) override;

private:
    void repeat(HttpRequest request, const HttpError &original, const ErrorHandler &handler);
    void onRefreshFailed(std::exception_ptr failure, HttpError error, const ErrorHandler &handler);
    static void debug(const QString &text, std::optional<QString> error = std::nullopt);

    HttpClient *m_retryClient;
    FailedRequestInterceptor m_failedRequest { FailedRequestInterceptor::BodySize::Never,
                                               FailedRequestInterceptor::BodySize::Always };
};
