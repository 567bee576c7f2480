#pragma once

#include "LogOutput.h"

#include <QList>

// The in-memory buffer of recent lines that the log viewer reads. Writes nothing to a console.
class LimitedConsoleOutput : public LogOutput
{
public:
    static constexpr int kMaxEvents = 1000;
    static constexpr int kTrimTo = 900;

    void output(const OutputEvent &event) override;
    QList<OutputEvent> getCash() const { return m_events; }

private:
    QList<OutputEvent> m_events;
};
