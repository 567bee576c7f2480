#pragma once

#include "LogEvent.h"

#include <QStringList>

struct OutputEvent
{
    LogLevel level = LogLevel::Info;
    QStringList lines; // the printed text, as a list holding that one text
    LogEventPtr origin;
};
