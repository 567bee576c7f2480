/*
 * Connects the handlers given to interceptor hooks with the HttpCall that drives the chain. A next
 * operation runs the following link, while resolve, and reject on a request, end the call without
 * visiting further links. Each operation first claims the handler's use flag, so a second one does
 * nothing.
 */
#include "HttpInterceptor.h"

#include "HttpCall.h"

#include <utility>

HttpInterceptor::RequestHandler::RequestHandler(std::shared_ptr<HttpCall> call, int index)
    : m_call(std::move(call))
    , m_index(index)
{
}

void HttpInterceptor::RequestHandler::next(HttpRequest request) const
{
    // exchange returns the old flag and sets it in one step. Copies of a handler share the flag
    // through m_used, so they have one use between them.
    if (std::exchange(*m_used, true))
        return;
    m_call->runRequest(m_index + 1, std::move(request));
}

void HttpInterceptor::RequestHandler::resolve(HttpResponse response) const
{
    if (std::exchange(*m_used, true))
        return;
    m_call->finishWith(std::move(response));
}

void HttpInterceptor::RequestHandler::reject(HttpError error) const
{
    if (std::exchange(*m_used, true))
        return;
    m_call->finishWith(std::move(error));
}

HttpInterceptor::ResponseHandler::ResponseHandler(std::shared_ptr<HttpCall> call, int index)
    : m_call(std::move(call))
    , m_index(index)
{
}

void HttpInterceptor::ResponseHandler::next(HttpResponse response) const
{
    if (std::exchange(*m_used, true))
        return;
    m_call->runResponse(m_index + 1, std::move(response));
}

void HttpInterceptor::ResponseHandler::reject(HttpError error) const
{
    if (std::exchange(*m_used, true))
        return;
    // Starts at the following link, so the link that rejects a response does not get its own error
    // in onError.
    m_call->runError(m_index + 1, std::move(error));
}

HttpInterceptor::ErrorHandler::ErrorHandler(std::shared_ptr<HttpCall> call, int index)
    : m_call(std::move(call))
    , m_index(index)
{
}

void HttpInterceptor::ErrorHandler::next(HttpError error) const
{
    if (std::exchange(*m_used, true))
        return;
    m_call->runError(m_index + 1, std::move(error));
    // Runs after the error has been handed on, so a queue does not move forward before that.
    if (m_afterUse)
        m_afterUse();
}

void HttpInterceptor::ErrorHandler::resolve(HttpResponse response) const
{
    if (std::exchange(*m_used, true))
        return;
    m_call->finishWith(std::move(response));
    if (m_afterUse)
        m_afterUse();
}

HttpInterceptor::ErrorHandler
HttpInterceptor::ErrorHandler::withAfterUse(std::function<void()> afterUse) const
{
    // Built anew instead of copied from *this, which gives the copy its own use flag.
    ErrorHandler copy(m_call, m_index);
    copy.m_afterUse = std::move(afterUse);
    return copy;
}
