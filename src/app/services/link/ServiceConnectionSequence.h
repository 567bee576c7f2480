#pragma once

#include "RestFuture.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>

// The start-up connection sequence that the home screen runs after its first frame: without
// a plug-in payload it asks for the connection dialog; otherwise it gets a token when none is
// held, connects the terminal session (which starts the broker listener) and sends the first
// subscribe. A failed step is logged and reported. While the screen that started it is
// there, a failed run is retried by itself (5 s, doubling up to 5 minutes) and the first
// failure of a streak asks for the retry alert, whose button runs the sequence again at once;
// the run that goes through asks to close that alert. The screen shows the dialog and the
// alert; this class only says when.
class ServiceConnectionSequence : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryFirstMs = 5000;
    static constexpr int kRetryMaxMs = 300000;

    // The steps; by default the registered services. Tests (and a program without some
    // service) replace them.
    struct Steps
    {
        std::function<bool()> hasPayload;
        std::function<bool()> hasToken;
        std::function<RestFuture<bool>()> getNewToken;
        std::function<RestFuture<bool>()> connect;
        std::function<RestFuture<bool>()> subscribe;
    };
    static Steps defaultSteps();

    explicit ServiceConnectionSequence(Steps steps = defaultSteps());
    ~ServiceConnectionSequence() override;
    ServiceConnectionSequence(const ServiceConnectionSequence &) = delete;
    ServiceConnectionSequence &operator=(const ServiceConnectionSequence &) = delete;

    void setSteps(Steps steps) { m_steps = std::move(steps); }

    // Runs the sequence from its first step on behalf of this screen, which replaces an
    // earlier one; a pending retry is dropped (it would only repeat this run). Once the
    // screen is gone, a pending retry is dropped and a step still under way ends without a
    // retry or an alert (its failure is still logged and reported).
    void start(QObject *screen);
    // The retry alert's button (the alert closed with it): runs the sequence again at once.
    void retryFromAlert();
    // Drops a pending retry and forgets the screen; answers still under way change nothing.
    // The registry's disposal.
    void dispose();

    QObject *screen() const { return m_screen; }
    bool isRetryPending() const { return m_retryTimer.isActive(); }
    int retryIntervalMs() const { return m_retryTimer.interval(); }
    bool isRetryAlertShown() const { return m_retryAlertShown; }
    // The program keeps 5 s and 5 minutes; tests shorten them.
    void setRetryDelays(int firstMs, int maxMs)
    {
        m_retryFirstMs = firstMs;
        m_retryMaxMs = maxMs;
        m_retryNextMs = firstMs;
    }

signals:
    // No plug-in payload: the screen opens the connection dialog (not cancellable).
    void connectDialogNeeded();
    // The first failure of a streak: the screen shows the retry alert, with the error's text
    // as its debug message, and hands its button to retryFromAlert.
    void retryAlertNeeded(const QString &debugText);
    // A run went through while the retry alert was up: the screen closes it.
    void retryAlertCloseNeeded();

private:
    void run();
    void startSequenceAfterToken();
    void subscribeStep();
    void succeeded();
    void scheduleRetry();
    // Logs and reports a failed step; the retry and the alert only while the screen is there.
    static void fail(QPointer<ServiceConnectionSequence> self, const QString &message,
                     std::exception_ptr error);
    // Whether an answer of run `run` may go on: this sequence, that run, its screen.
    static bool goesOn(const QPointer<ServiceConnectionSequence> &self, quint64 run);
    // Whether a failure of run `run` is to be told: not one of an older run.
    static bool isTold(const QPointer<ServiceConnectionSequence> &self, quint64 run);

    Steps m_steps;
    QPointer<QObject> m_screen;
    QMetaObject::Connection m_screenGone;
    QTimer m_retryTimer;
    int m_retryFirstMs = kRetryFirstMs;
    int m_retryMaxMs = kRetryMaxMs;
    int m_retryNextMs = kRetryFirstMs;
    bool m_retryAlertShown = false;
    // Bumped by every run: answers of an older run change nothing.
    quint64 m_sequence = 0;
};
