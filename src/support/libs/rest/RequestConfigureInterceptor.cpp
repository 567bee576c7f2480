/*
 * Runs the owner's hook on each request before passing it on; without a hook the request goes on
 * unchanged.
 */
#include "RequestConfigureInterceptor.h"

RequestConfigureInterceptor::RequestConfigureInterceptor(Configure configureRequest)
    : m_configureRequest(std::move(configureRequest))
{
}

void RequestConfigureInterceptor::onRequest(HttpRequest request, const RequestHandler &handler)
{
    if (m_configureRequest)
        m_configureRequest(request);
    handler.next(std::move(request));
}
