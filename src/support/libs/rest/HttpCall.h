/*
 * Holds the state of one request: the links it passes, the promise its caller waits on, the
 * network reply and the timers. HttpClient::fetch starts it with runRequest, and the interceptor
 * handlers call back into the run and finish methods to move it on. Handlers own the call through
 * shared_ptr, so it stays alive while a hook keeps its handler for later.
 */
#pragma once

#include "HttpInterceptor.h"
#include "RestFuture.h"

#include <QList>
#include <QPointer>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One request on its way through an interceptor chain and the network. Internal to
// HttpClient; interceptors meet it only through their handlers.
class HttpCall : public std::enable_shared_from_this<HttpCall>
{
public:
    HttpCall(QPointer<QNetworkAccessManager> network,
             QList<std::shared_ptr<HttpInterceptor>> interceptors);
    ~HttpCall();

    RestFuture<HttpResponse> future() const { return m_promise.future(); }

    // The first link has index 0; next on its handler continues with index 1.
    void runRequest(int index, HttpRequest request);
    void runResponse(int index, HttpResponse response);
    void runError(int index, HttpError error);
    void finishWith(HttpResponse response);
    void finishWith(HttpError error);

private:
    enum class Phase { Connecting, Sending, Receiving };

    void send(const HttpRequest &request);
    void onReplyFinished();
    void onTimeout();
    void onDeadline();
    void onDownloadProgress(qint64 received, qint64 total);
    void restartTimer(std::chrono::milliseconds interval);
    void releaseReply();

    // Turns null when HttpClient destroys the manager, which a call can outlive.
    QPointer<QNetworkAccessManager> m_network;
    QList<std::shared_ptr<HttpInterceptor>> m_interceptors;
    RestPromise<HttpResponse> m_promise;
    HttpRequest m_sent;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<QTimer> m_deadline;
    Phase m_phase = Phase::Connecting;
    std::optional<HttpError::Kind> m_timedOut;
    bool m_deadlinePassed = false;
    bool m_tooLarge = false;
};
