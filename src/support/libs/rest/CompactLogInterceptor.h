#pragma once

#include "HttpInterceptor.h"

// One log line per request, response and error. The credential header is never written,
// nor the bodies of a request marked as carrying secrets (the token request). Responses
// from addresses chosen in the debug settings are held back here (slow-request testing).
class CompactLogInterceptor : public HttpInterceptor
{
public:
    static inline const QString kTag = QStringLiteral("Request");

    void onRequest(HttpRequest request, const RequestHandler &handler) override;
    void onResponse(HttpResponse response, const ResponseHandler &handler) override;
    void onError(HttpError error, const ErrorHandler &handler) override;

    static QString requestLine(const HttpRequest &request);
    static QString responseLine(const HttpResponse &response);
    static QString slowLine(const HttpResponse &response);
    static QString errorLine(const HttpError &error);
};
