#include "LimitedConsoleOutput.h"

void LimitedConsoleOutput::output(const OutputEvent &event)
{
    m_events.append(event);
    // Trim in one step rather than one by one, so a busy screen pays for it rarely.
    if (m_events.size() > kMaxEvents)
        m_events.remove(0, m_events.size() - kTrimTo);
}
