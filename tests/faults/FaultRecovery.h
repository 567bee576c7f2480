#pragma once

#include "FaultTable.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <optional>

// Measures one recovery of a fault row: from its start (made with the object: the end of the
// fault, or the fault itself when the program has to notice it first) to the moment the
// screen was back, and writes the row's figures from it: the time when the scenario
// recovered, -1 when it did not.
class FaultRecovery
{
public:
    FaultRecovery() { m_clock.start(); }

    // Notes now as the end of the recovery (the first call counts) and gives its length.
    qint64 stop()
    {
        if (!m_endMs)
            m_endMs = m_clock.elapsed();
        return *m_endMs;
    }
    // Waits, with the event loop running, until `done` holds; then notes the end. False when
    // the wait timed out (the end is noted all the same).
    bool waitUntil(const std::function<bool()> &done, int timeoutMs)
    {
        const bool held = QTest::qWaitFor(done, timeoutMs);
        stop();
        return held;
    }
    // The noted length (now, when not stopped yet).
    qint64 elapsedMs() const { return m_endMs ? *m_endMs : m_clock.elapsed(); }

    // The row's recovery: recovered and the time it took, or not recovered and -1.
    void record(FaultTable::Row &row, bool recovered) const
    {
        row.recovered = recovered;
        row.recoveryMs = recovered ? elapsedMs() : -1;
    }

private:
    QElapsedTimer m_clock;
    std::optional<qint64> m_endMs;
};
