#pragma once

#include "LogEvent.h"
#include "LogFilterAll.h"
#include "LogOutput.h"
#include "SupportPrinter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one logger of the program: filter, printer and the outputs in their order.
// Events made on another thread are handed over to the thread that made the logger.
class Logger
{
public:
    // Each entry yields its output when an event is written, so that outputs that live in
    // the registry are made on first use.
    using OutputSource = std::function<LogOutput *()>;

    // Every line goes to the memory buffer, the file and the shipping queue: a longer message
    // (or error text) is cut here, with a note of how much was cut.
    static constexpr qsizetype kMaxMessageChars = 32 * 1024;
    static QString capped(const QString &text);

    explicit Logger(std::vector<OutputSource> outputs);

    void log(LogLevel level, const QString &message, std::optional<QString> error = {});

    void trace(const QString &message) { log(LogLevel::Trace, message); }
    void debug(const QString &message) { log(LogLevel::Debug, message); }
    void info(const QString &message) { log(LogLevel::Info, message); }
    void warning(const QString &message) { log(LogLevel::Warning, message); }
    void error(const QString &message, std::optional<QString> error = {})
    {
        log(LogLevel::Error, message, std::move(error));
    }

    // Tagged writing: the tag, a blank and the text; no caller.
    void infoTag(const QString &tag, const QString &message);
    void errorTag(const QString &tag, const QString &message);

    // Prints the event and hands it to every output, on the calling thread.
    void write(const LogEventPtr &event);

private:
    LogFilterAll m_filter;
    SupportPrinter m_printer;
    std::vector<OutputSource> m_outputs;
    Qt::HANDLE m_thread;
};
