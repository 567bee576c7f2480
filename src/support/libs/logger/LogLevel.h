/*
 * Orders the log levels from Trace to Fatal and gives each its bracketed label.
 */
#pragma once

#include <QString>

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

inline QString logLevelLabel(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
        return QStringLiteral("[T]");
    case LogLevel::Debug:
        return QStringLiteral("[D]");
    case LogLevel::Info:
        return QStringLiteral("[I]");
    case LogLevel::Warning:
        return QStringLiteral("[W]");
    case LogLevel::Error:
        return QStringLiteral("[E]");
    case LogLevel::Fatal:
        return QStringLiteral("[FATAL]");
    }
    /* Only a value outside the enumerators gets here; it yields a null string. */
    return {};
}
