#include "QueuedHttpInterceptor.h"

#include <QCoreApplication>
#include <QMetaObject>

QueuedHttpInterceptor::QueuedHttpInterceptor()
    : m_alive(std::make_shared<int>(0))
{
}

void QueuedHttpInterceptor::onError(HttpError error, const ErrorHandler &handler)
{
    m_queue.push_back(Pending { std::move(error), handler });
    if (!m_busy)
        startNext();
}

void QueuedHttpInterceptor::startNext()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Pending pending = std::move(m_queue.front());
    m_queue.pop_front();
    std::weak_ptr<int> alive = m_alive;
    auto finished = std::make_shared<bool>(false);
    ErrorHandler handler = pending.handler.withAfterUse([this, alive, finished] {
        if (alive.expired() || std::exchange(*finished, true))
            return;
        finishCurrent();
    });
    try {
        onQueuedError(std::move(pending.error), handler);
    } catch (...) {
        // A failing handler must not stall the queue; the error goes on as it was.
        if (!*finished) {
            *finished = true;
            finishCurrent();
        }
        throw;
    }
}

void QueuedHttpInterceptor::finishCurrent()
{
    // The next error starts from the event loop, not inside the previous handler's call.
    std::weak_ptr<int> alive = m_alive;
    auto next = [this, alive] {
        if (!alive.expired())
            startNext();
    };
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, next, Qt::QueuedConnection);
    else
        next();
}
