#pragma once

#include "HttpError.h"
#include "HttpRequest.h"
#include "HttpResponse.h"

#include <functional>
#include <memory>

class HttpCall;

// One link of an HTTP client's interceptor chain. Requests pass the links in order before
// they leave; responses (status 200..299) and errors pass them in the same order after.
// Each hook gets a handler and must call exactly one of its operations, at once or later;
// further calls on the same handler are ignored.
class HttpInterceptor
{
public:
    class RequestHandler
    {
    public:
        RequestHandler(std::shared_ptr<HttpCall> call, int index);
        // Hands the (possibly changed) request to the next link.
        void next(HttpRequest request) const;
        // Ends the call with this response; nothing is sent.
        void resolve(HttpResponse response) const;
        // Ends the call with this error; nothing is sent.
        void reject(HttpError error) const;

    private:
        std::shared_ptr<HttpCall> m_call;
        int m_index;
        std::shared_ptr<bool> m_used = std::make_shared<bool>(false);
    };

    class ResponseHandler
    {
    public:
        ResponseHandler(std::shared_ptr<HttpCall> call, int index);
        void next(HttpResponse response) const;
        // Turns the response into an error for the following links.
        void reject(HttpError error) const;

    private:
        std::shared_ptr<HttpCall> m_call;
        int m_index;
        std::shared_ptr<bool> m_used = std::make_shared<bool>(false);
    };

    class ErrorHandler
    {
    public:
        ErrorHandler(std::shared_ptr<HttpCall> call, int index);
        void next(HttpError error) const;
        // Ends the call successfully with this response (a repeated request's).
        void resolve(HttpResponse response) const;
        // A copy that runs `afterUse` right after its first operation (queued links).
        ErrorHandler withAfterUse(std::function<void()> afterUse) const;

    private:
        std::shared_ptr<HttpCall> m_call;
        int m_index;
        std::shared_ptr<bool> m_used = std::make_shared<bool>(false);
        std::function<void()> m_afterUse;
    };

    virtual ~HttpInterceptor() = default;

    virtual void onRequest(HttpRequest request, const RequestHandler &handler)
    {
        handler.next(std::move(request));
    }
    virtual void onResponse(HttpResponse response, const ResponseHandler &handler)
    {
        handler.next(std::move(response));
    }
    virtual void onError(HttpError error, const ErrorHandler &handler)
    {
        handler.next(std::move(error));
    }
};
