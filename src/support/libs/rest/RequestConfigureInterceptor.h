#pragma once

#include "HttpInterceptor.h"

#include <functional>

// Lets the owner of a client change every outgoing request (the bearer token hook).
class RequestConfigureInterceptor : public HttpInterceptor
{
public:
    using Configure = std::function<void(HttpRequest &)>;

    explicit RequestConfigureInterceptor(Configure configureRequest);

    void onRequest(HttpRequest request, const RequestHandler &handler) override;

private:
    Configure m_configureRequest;
};
