#pragma once

#include "LogLevel.h"

#include <QString>
#include <memory>
#include <optional>

// One thing logged. Shared by pointer so that an output (the log shipping queue) can
// recognise the very event it was given.
struct LogEvent
{
    LogLevel level = LogLevel::Info;
    QString message;
    std::optional<QString> error;
    qint64 timeMicros = 0; // since the Unix epoch, local clock
};

using LogEventPtr = std::shared_ptr<const LogEvent>;
