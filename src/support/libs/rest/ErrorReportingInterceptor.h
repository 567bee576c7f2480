#pragma once

#include "HttpInterceptor.h"

// The error-reporting client's HTTP integration: a breadcrumb for every finished exchange
// (method, address without query, status), so a later report shows the requests before it.
class ErrorReportingInterceptor : public HttpInterceptor
{
public:
    void onResponse(HttpResponse response, const ResponseHandler &handler) override;
    void onError(HttpError error, const ErrorHandler &handler) override;
};
