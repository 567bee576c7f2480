/*
 * Drains the two outgoing queues before the process ends. run() starts a flush of each queue that
 * has something pending, then spins a local event loop until both have reported back or the timer
 * quits it. The callbacks and the waiting function meet only in a shared ExitFlushState, which
 * outlives the wait as long as a callback still holds it. flushReports() waits for Sentry alone
 * and picks its way of waiting by the calling thread.
 */
#include "AppExitFlush.h"

#include "Registry.h"
#include "SentryClient.h"
#include "ServiceLogSender.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// Shared with the callbacks: a late answer after the wait ended writes here, not into a
// finished stack frame.
struct ExitFlushState
{
    // Both start as done, so a queue with nothing to send never holds up the wait; only a flush
    // that really starts clears its flag.
    bool sentryDone = true;
    bool lokiDone = true;
    bool lokiResent = false;
    QEventLoop *loop = nullptr;

    bool done() const { return sentryDone && lokiDone; }
    void check()
    {
        // loop is null before and after the wait; an answer arriving then only sets its flag.
        if (done() && loop)
            loop->quit();
    }
};

void startSentryFlush(const std::shared_ptr<ExitFlushState> &state, int timeoutMs)
{
    SentryClient *sentry = SentryClient::current();
    if (!sentry || sentry->pendingCount() == 0)
        return;
    state->sentryDone = false;
    sentry->flush(timeoutMs, [state](bool) {
        state->sentryDone = true;
        state->check();
    });
}

QMetaObject::Connection startLokiFlush(const std::shared_ptr<ExitFlushState> &state)
{
    if (!Registry::instance().isCreated<ServiceLogSender>())
        return {};
    ServiceLogSender &sender = di<ServiceLogSender>();
    if (sender.queue().isEmpty() && !sender.isSending())
        return {};
    state->lokiDone = false;
    // A send in flight carries an older batch: once it ends, what is left goes once more.
    const QMetaObject::Connection connection
        = QObject::connect(&sender, &ServiceLogSender::sendFinished, &sender, [state](bool) {
              ServiceLogSender &s = di<ServiceLogSender>();
              // One resend at most: with a send in flight at the start, the first finish sends the
              // remainder and the second ends the wait, even if new lines were queued meanwhile.
              if (!s.queue().isEmpty() && !state->lokiResent) {
                  state->lokiResent = true;
                  s.sendLogs();
                  return;
              }
              state->lokiDone = true;
              state->check();
          });
    // With no send in flight this one already takes the queue, so it uses up the single resend.
    if (!sender.isSending()) {
        state->lokiResent = true;
        sender.sendLogs();
    }
    return connection;
}

} // namespace

bool AppExitFlush::run(int timeoutMs)
{
    auto state = std::make_shared<ExitFlushState>();
    startSentryFlush(state, timeoutMs);
    const QMetaObject::Connection loki = startLokiFlush(state);
    // A callback may have answered before the loop existed, when quitting was impossible; entering
    // the loop then would wait out the whole timeout.
    if (!state->done()) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    QObject::disconnect(loki);
    return state->done();
}

bool AppExitFlush::flushReports(int timeoutMs)
{
    SentryClient *sentry = SentryClient::current();
    if (!sentry)
        return true;
    if (QThread::currentThread() == sentry->thread()) {
        auto state = std::make_shared<ExitFlushState>();
        startSentryFlush(state, timeoutMs);
        if (state->done())
            return true;
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
        return state->done();
    }
    // The client's own thread goes on sending meanwhile.
    const QDeadlineTimer deadline(timeoutMs);
    // Polls every 20 ms, so the return can come slightly after the deadline.
    while (sentry->pendingCount() > 0 && !deadline.hasExpired())
        QThread::msleep(20);
    return sentry->pendingCount() == 0;
}
