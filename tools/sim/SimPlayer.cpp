/*
 * Plays all steps of a scenario set on one single-shot timer. The constructor flattens the
 * scenarios into m_flat, start runs the first entry, and after that each timeout leads through
 * next to runStep. The timer has one handler at a time: afterOutage while an outage lasts, next
 * during a wait.
 */
#include "SimPlayer.h"

#include <climits>

SimPlayer::SimPlayer(SimScenarioSet scenarios, bool loop, QObject *parent)
    : QObject(parent)
    , m_set(std::move(scenarios))
    , m_loopForever(loop)
{
    // Each entry keeps its scenario's index, so two scenarios of 3 and 2 steps give indexes 0 to 4
    // and the name can still be found.
    for (int s = 0; s < int(m_set.scenarios.size()); ++s) {
        for (const SimStep &step : m_set.scenarios.at(s).steps)
            m_flat.append(Entry { s, step });
    }
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
}

void SimPlayer::start()
{
    // A second call, or a set without steps, does nothing.
    if (m_started || m_flat.isEmpty())
        return;
    m_started = true;
    m_index = 0;
    runStep();
}

const SimStep *SimPlayer::currentStep() const
{
    if (m_index < 0 || m_index >= int(m_flat.size()))
        return nullptr;
    return &m_flat.at(m_index).step;
}

QString SimPlayer::currentScenarioName() const
{
    if (m_index < 0 || m_index >= int(m_flat.size()))
        return {};
    return m_set.scenarios.at(m_flat.at(m_index).scenario).name;
}

void SimPlayer::runStep()
{
    const SimStep &step = m_flat.at(m_index).step;
    emit stepStarted(m_index, SimStep::kindName(step.kind), step.label);
    switch (step.kind) {
    case SimStep::Kind::context:
        m_context = step.context;
        emit contextChanged(step.context);
        break;
    case SimStep::Kind::config:
        emit configChanged(step.config);
        break;
    case SimStep::Kind::outage:
        m_outage = true;
        m_failSubscribe = step.failSubscribe;
        emit outageStarted(step.outageMs, step.failSubscribe);
        // The old handler goes first, or one timeout would run both.
        m_timer.disconnect(this);
        connect(&m_timer, &QTimer::timeout, this, &SimPlayer::afterOutage);
        // QTimer takes an int, so a longer time is cut to INT_MAX milliseconds, about 24.8 days.
        m_timer.start(int(qMin<qint64>(step.outageMs, INT_MAX)));
        return;
    case SimStep::Kind::wait:
        break;
    }
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, &SimPlayer::next);
    m_timer.start(int(qMin<qint64>(step.waitMs, INT_MAX)));
}

void SimPlayer::afterOutage()
{
    m_outage = false;
    m_failSubscribe = false;
    emit outageEnded();
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, &SimPlayer::next);
    // The step's own wait follows its outage: outageMs 3000 and waitMs 2000 start the next step
    // after 5 seconds.
    m_timer.start(int(qMin<qint64>(m_flat.at(m_index).step.waitMs, INT_MAX)));
}

void SimPlayer::next()
{
    if (m_index + 1 < int(m_flat.size())) {
        ++m_index;
        runStep();
        return;
    }
    if (!m_loopForever) {
        // m_index stays on the last step, so currentStep and context keep answering after the end.
        m_finished = true;
        emit finished();
        return;
    }
    ++m_loop;
    m_index = 0;
    runStep();
}

void SimPlayer::skipWait()
{
    // The timer is inactive once a skip is queued, so a second call before it runs does not skip
    // two steps.
    if (!m_started || m_finished || !m_timer.isActive())
        return;
    m_timer.stop();
    // Run what the timer would have run, through the event loop like the timer does.
    QMetaObject::invokeMethod(
        this, [this] { m_outage ? afterOutage() : next(); }, Qt::QueuedConnection);
}
