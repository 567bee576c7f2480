#pragma once

#include "LogEvent.h"

#include <QString>

// Turns one event into exactly one printed text:
// "2024-05-01 10:00:00.123456 [I] message  ERROR: error".
class SupportPrinter
{
public:
    QString print(const LogEvent &event, qint64 nowMicros) const;
    // Local time with milliseconds, and microseconds when they are not zero.
    static QString formatTime(qint64 micros);
};
