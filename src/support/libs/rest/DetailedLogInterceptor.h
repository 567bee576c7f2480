#pragma once

#include "HttpInterceptor.h"

// The verbose request log: request line, headers and body, response headers and body,
// errors, each at info level under the tag "ControllerApiBase". Credentials are left out
// as in the compact log.
class DetailedLogInterceptor : public HttpInterceptor
{
public:
    static inline const QString kTag = QStringLiteral("ControllerApiBase");

    void onRequest(HttpRequest request, const RequestHandler &handler) override;
    void onResponse(HttpResponse response, const ResponseHandler &handler) override;
    void onError(HttpError error, const ErrorHandler &handler) override;
};
