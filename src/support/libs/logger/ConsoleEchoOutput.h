#pragma once

#include "LogOutput.h"

#include <cstdio>

// Echoes every printed line to standard error, so whoever starts the program sees its log.
class ConsoleEchoOutput : public LogOutput
{
public:
    void output(const OutputEvent &event) override
    {
        for (const QString &line : event.lines)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
};
