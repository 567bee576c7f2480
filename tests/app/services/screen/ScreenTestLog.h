#pragma once

#include "LimitedConsoleOutput.h"
#include "Registry.h"

#include <QStringList>

// The messages logged so far in this test process, oldest first.
inline QStringList loggedMessages()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.origin->message;
    return lines;
}

// The full printed lines (level label, message and error), oldest first.
inline QStringList printedLines()
{
    QStringList lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines << event.lines.join(QLatin1Char('\n'));
    return lines;
}
