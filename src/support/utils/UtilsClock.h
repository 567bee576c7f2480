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

    // Replaces the time source; an empty function restores the system clock.
    static void setSource(std::function<qint64()> source);
};
