#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A timer on the test (UI) thread that records the longest gap between its ticks: a blocked
// event loop shows up as a gap as long as the block.
class AmqpTickWatch
{
public:
    explicit AmqpTickWatch(int intervalMs = 10)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGapMs = qMax(m_longestGapMs, now - m_lastMs);
            m_lastMs = now;
            ++m_ticks;
        });
        m_clock.start();
        m_timer.start();
    }

    int ticks() const { return m_ticks; }
    qint64 longestGapMs() const { return m_longestGapMs; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};
