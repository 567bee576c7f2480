/*
 * Supplies wall-clock and steady time from the system or from replaceable functions, which the
 * setters store in function-local statics.
 */
#include "UtilsClock.h"

#include <chrono>

namespace {
std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}
std::function<qint64()> &steadySource()
{
    static std::function<qint64()> s;
    return s;
}
} // namespace

qint64 UtilsClock::nowMicros()
{
    if (source())
        return source()();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QDateTime UtilsClock::now()
{
    return fromMicros(nowMicros());
}

QDateTime UtilsClock::fromMicros(qint64 micros)
{
    // Whole milliseconds only: 1999 microseconds become 1 ms.
    return QDateTime::fromMSecsSinceEpoch(micros / 1000);
}

void UtilsClock::setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

// Tries the steady source, then the replaced wall clock, then the system, so one setSource() call
// moves intervals as well.
qint64 UtilsClock::steadyMicros()
{
    if (steadySource())
        return steadySource()();
    if (source())
        return source()();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void UtilsClock::setSteadySource(std::function<qint64()> s)
{
    steadySource() = std::move(s);
}
