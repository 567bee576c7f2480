/*
 * Drives the start-up connection as a chain of asynchronous steps: payload check, token, terminal
 * connect, first subscribe. run() gives each pass a number from m_sequence, and an answer
 * remembers the number of its pass, so it is dropped once a later pass or dispose() has moved the
 * number on. A failed step ends in fail(), which arms m_retryTimer, and the timer starts a new
 * pass from the first step. The alert flag and the next delay outlive single passes; they return
 * to their start values when a pass succeeds or the screen changes or is destroyed.
 */
#include "ServiceConnectionSequence.h"

#include "AuthData.h"
#include "ConnectResponse.h"
#include "ErrorReporter.h"
#include "Log.h"
#include "Registry.h"
#include "RequestFailure.h"
#include "ServiceAuth.h"
#include "ServicePayloads.h"
#include "ServiceTerminals.h"

#include <utility>

namespace {
// The sequence ran inside the home screen's view-model before it moved here; its lines keep the
// callers that the log queries know ("[HomeViewModel.fail]", "[HomeViewModel.scheduleRetry]",
// "[HomeViewModel.succeeded]").
constexpr const char *kCallerFail = "void HomeViewModel::fail()";
constexpr const char *kCallerRetry = "void HomeViewModel::scheduleRetry()";
constexpr const char *kCallerSucceeded = "void HomeViewModel::succeeded()";

template<class T> bool isRegistered()
{
    return Registry::instance().isRegistered<T>();
}
} // namespace

ServiceConnectionSequence::Steps ServiceConnectionSequence::defaultSteps()
{
    Steps steps;
    steps.hasPayload = [] {
        // The registration check comes first, so a program without the service answers "no
        // payload" and di() is not asked for it.
        return isRegistered<ServicePayloads>() && di<ServicePayloads>().data().has_value();
    };
    steps.hasToken = [] {
        return isRegistered<ServiceAuth>() && di<ServiceAuth>().isContainsToken();
    };
    steps.getNewToken = [] {
        return di<ServiceAuth>().getNewToken(true).map([](const AuthData &) { return true; });
    };
    steps.connect = [] {
        return di<ServiceTerminals>().sendConnect(false).map(
            [](const ConnectResponse &) { return true; });
    };
    steps.subscribe = [] {
        // An empty reply still maps to true: only an error of the future makes this step fail.
        return di<ServiceTerminals>()
            .sendSubscribe(ServiceTerminals::kSourceManual, true, false, false)
            .map([](const std::optional<TaskResponse> &) { return true; });
    };
    return steps;
}

ServiceConnectionSequence::ServiceConnectionSequence(Steps steps)
    : m_steps(std::move(steps))
{
    // Single shot, because each failure arms its own next wait with a longer delay.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &ServiceConnectionSequence::run);
}

ServiceConnectionSequence::~ServiceConnectionSequence()
{
    dispose();
}

void ServiceConnectionSequence::start(QObject *screen)
{
    // The same screen starting again keeps its alert flag and its grown delay; only the pass
    // itself is new.
    if (screen != m_screen) {
        // Another screen: its own retry streak and alert, as if the sequence were new.
        disconnect(m_screenGone);
        m_screen = screen;
        m_retryAlertShown = false;
        m_retryNextMs = m_retryFirstMs;
        // A null screen still lets run() send its first request, but goesOn() then stops the chain
        // at the answer.
        if (screen)
            m_screenGone = connect(screen, &QObject::destroyed, this, [this] {
                // m_sequence stays as it is here, so a step under way still passes isTold() and
                // its failure gets logged.
                m_retryTimer.stop();
                m_retryAlertShown = false;
                m_retryNextMs = m_retryFirstMs;
            });
    }
    run();
}

void ServiceConnectionSequence::retryFromAlert()
{
    // The button closed the alert.
    m_retryAlertShown = false;
    // The delay is not reset: after waits of 5 s and 10 s, a failure of this pass waits 20 s. The
    // cleared flag lets that failure ask for the alert again.
    run();
}

void ServiceConnectionSequence::dispose()
{
    m_retryTimer.stop();
    disconnect(m_screenGone);
    m_screen.clear();
    // Moving the number on makes both goesOn() and isTold() refuse answers still under way, so
    // their failures are not even logged.
    ++m_sequence;
}

bool ServiceConnectionSequence::goesOn(const QPointer<ServiceConnectionSequence> &self, quint64 run)
{
    return self && run == self->m_sequence && self->m_screen;
}

bool ServiceConnectionSequence::isTold(const QPointer<ServiceConnectionSequence> &self, quint64 run)
{
    // Gone while waiting: still logged and reported, only without the alert.
    return !self || run == self->m_sequence;
}

void ServiceConnectionSequence::run()
{
    // The button retries at once: a pending automatic retry would only repeat it.
    m_retryTimer.stop();
    // Bumped before the payload check, so that older answers are cut off even when this pass ends
    // at the dialog.
    ++m_sequence;
    // An unset hasPayload counts as no payload, and an unset hasToken below as no token. The three
    // asynchronous steps are called unchecked, so Steps must fill them. No retry is armed on this
    // path.
    if (!m_steps.hasPayload || !m_steps.hasPayload()) {
        emit connectDialogNeeded();
        return;
    }
    if (m_steps.hasToken && m_steps.hasToken()) {
        startSequenceAfterToken();
        return;
    }
    QPointer<ServiceConnectionSequence> self(this);
    const quint64 run = m_sequence;
    m_steps.getNewToken().then(
        [self, run](const bool &) {
            if (goesOn(self, run))
                self->startSequenceAfterToken();
        },
        [self, run](std::exception_ptr error) {
            if (isTold(self, run))
                fail(self, QStringLiteral("Failed get new token"), error);
        });
}

void ServiceConnectionSequence::startSequenceAfterToken()
{
    QPointer<ServiceConnectionSequence> self(this);
    // Still the number of the pass that led here, since run() calls this directly or goesOn() has
    // just compared it.
    const quint64 run = m_sequence;
    m_steps.connect().then(
        [self, run](const bool &) {
            if (goesOn(self, run))
                self->subscribeStep();
        },
        [self, run](std::exception_ptr error) {
            if (isTold(self, run))
                fail(self, QStringLiteral("Failed connect to terminals"), error);
        });
}

void ServiceConnectionSequence::subscribeStep()
{
    QPointer<ServiceConnectionSequence> self(this);
    const quint64 run = m_sequence;
    m_steps.subscribe().then(
        [self, run](const bool &) {
            if (goesOn(self, run))
                self->succeeded();
        },
        [self, run](std::exception_ptr error) {
            if (isTold(self, run))
                fail(self, QStringLiteral("Failed subscribe to updates"), error);
        });
}

void ServiceConnectionSequence::fail(QPointer<ServiceConnectionSequence> self,
                                     const QString &message, std::exception_ptr error)
{
    // Static with a QPointer, because the sequence may be gone by now: up to the check of `self`
    // nothing may touch a member.
    const RequestFailure failure = RequestFailure::fromException(error);
    ::Log::error(kCallerFail, message, failure.text());
    if (ErrorReporter *reporter = ErrorReporter::current())
        reporter->captureException(failure.typeName(), failure.text());
    if (!self || !self->m_screen)
        return;
    // Nobody may be there to tap: the sequence is retried by itself meanwhile.
    self->scheduleRetry();
    if (self->m_retryAlertShown)
        return;
    // Set before the signal, so a slot that calls retryFromAlert() directly does not have its
    // reset overwritten.
    self->m_retryAlertShown = true;
    emit self->retryAlertNeeded(failure.text());
}

void ServiceConnectionSequence::scheduleRetry()
{
    const int delay = m_retryNextMs;
    // The delay for the failure after this one. With the defaults the waits are 5, 10, 20, 40, 80
    // and 160 s, then 300 s, since 320 s is cut to the maximum.
    m_retryNextMs = qMin(m_retryMaxMs, delay * 2);
    ::Log::info(kCallerRetry, QStringLiteral("Повтор подключения через [%1] мс").arg(delay));
    m_retryTimer.start(delay);
}

void ServiceConnectionSequence::succeeded()
{
    m_retryTimer.stop();
    m_retryNextMs = m_retryFirstMs;
    if (!m_retryAlertShown)
        return;
    m_retryAlertShown = false;
    ::Log::info(kCallerSucceeded,
                QStringLiteral("Подключение восстановлено, окно повтора закрыто"));
    emit retryAlertCloseNeeded();
}
