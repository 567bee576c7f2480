#pragma once

#include <QDateTime>
#include <functional>

// The program's source of "now". Tests replace it to drive time-based rules without waiting.
class UtilsClock
{
public:
    // Microseconds since the Unix epoch.
    static qint64 nowMicros();
    static QDateTime now();
    static QDateTime fromMicros(qint64 micros);

    // Microseconds on a monotonic clock (any origin): for intervals, which a wall-clock jump
    // must not stretch or shrink.
    static qint64 steadyMicros();

    // Replaces the time source; an empty function restores the system clock.
    static void setSource(std::function<qint64()> source);
    // Replaces the monotonic source. Without one, a replaced wall clock drives the monotonic
    // one too (tests that move "now" move both); the system's steady clock otherwise.
    static void setSteadySource(std::function<qint64()> source);
};
