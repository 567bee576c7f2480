#pragma once

#include "HttpInterceptor.h"

#include <deque>
#include <memory>

// An interceptor that handles errors strictly one after another: an error waits until
// the handling of the previous one (which may take a token refresh and a repeated
// request) has called its handler.
class QueuedHttpInterceptor : public HttpInterceptor
{
public:
    QueuedHttpInterceptor();

    void onError(HttpError error, const ErrorHandler &handler) final;

    int queuedErrors() const { return int(m_queue.size()); }

protected:
    virtual void onQueuedError(HttpError error, const ErrorHandler &handler) = 0;

private:
    struct Pending
    {
        HttpError error;
        ErrorHandler handler;
    };

    void startNext();
    void finishCurrent();

    std::deque<Pending> m_queue;
    bool m_busy = false;
    std::shared_ptr<int> m_alive;
};
