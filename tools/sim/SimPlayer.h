#pragma once

#include "SimScenario.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <optional>

// Plays the timeline of a scenario set: each step does its action (a context, a configuration
// update, an outage), then its wait runs out, then the next step starts. After the last step
// it starts over (loop) or stops, keeping the last context.
class SimPlayer : public QObject
{
    Q_OBJECT

public:
    SimPlayer(SimScenarioSet scenarios, bool loop, QObject *parent = nullptr);

    void start();
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // Ends the current wait (or outage) now.
    void skipWait();

    const SimScenarioSet &scenarios() const { return m_set; }
    int stepCount() const { return int(m_flat.size()); }
    // Index of the step playing now (over all scenarios), -1 before the start.
    int stepIndex() const { return m_index; }
    int loopCount() const { return m_loop; }
    const SimStep *currentStep() const;
    QString currentScenarioName() const;
    const std::optional<QJsonObject> &context() const { return m_context; }
    bool inOutage() const { return m_outage; }
    bool failSubscribe() const { return m_outage && m_failSubscribe; }

signals:
    void stepStarted(int index, const QString &kind, const QString &label);
    void contextChanged(const QJsonObject &context);
    void configChanged(const QJsonObject &config);
    void outageStarted(qint64 ms, bool failSubscribe);
    void outageEnded();
    void finished();

private:
    struct Entry
    {
        int scenario;
        SimStep step;
    };

    void runStep();
    void afterOutage();
    void next();

    SimScenarioSet m_set;
    QList<Entry> m_flat;
    bool m_loopForever;
    bool m_started = false;
    bool m_finished = false;
    int m_index = -1;
    int m_loop = 0;
    bool m_outage = false;
    bool m_failSubscribe = false;
    std::optional<QJsonObject> m_context;
    QTimer m_timer;
};
