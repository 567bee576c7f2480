/*
 * Builds one shared event per logged message, prints it once and gives the same result to every
 * available output. A call from another thread is queued through the application object and
 * finishes later in write(). The tag variants change their text first, then take the same path
 * through log().
 */
#include "Logger.h"

#include "LoggerTools.h"
#include "Registry.h"
#include "UtilsClock.h"

#include <QCoreApplication>
#include <QThread>

Logger::Logger(std::vector<OutputSource> outputs)
    : m_outputs(std::move(outputs))
    , m_thread(QThread::currentThreadId())
{
}

void Logger::log(LogLevel level, const QString &message, std::optional<QString> error)
{
    auto event = std::make_shared<LogEvent>();
    event->level = level;
    event->message = capped(message);
    if (error)
        error = capped(*error);
    event->error = std::move(error);
    // Stamped before any queueing, so a delayed event keeps the time of the call.
    event->timeMicros = UtilsClock::nowMicros();
    if (QThread::currentThreadId() != m_thread && QCoreApplication::instance()) {
        // Outputs are not thread-safe; they all run on the logger's own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [event] {
                // The logger may have been replaced meanwhile: hand the event to the current one.
                if (Registry::instance().isRegistered<Logger>())
                    di<Logger>().write(event);
            },
            Qt::QueuedConnection);
        return;
    }
    write(event);
}

QString Logger::capped(const QString &text)
{
    if (text.size() <= kMaxMessageChars)
        return text;
    // The limit counts UTF-16 units and the note comes on top: 5 units over the limit ends in "[5
    // characters cut]".
    return text.left(kMaxMessageChars)
        + QStringLiteral("… [%1 characters cut]").arg(text.size() - kMaxMessageChars);
}

void Logger::write(const LogEventPtr &event)
{
    if (!m_filter.shouldLog(*event))
        return;
    OutputEvent out;
    out.level = event->level;
    out.lines = QStringList { m_printer.print(*event, UtilsClock::nowMicros()) };
    out.origin = event;
    // Each source is asked again for every event; a null result skips that output.
    for (const OutputSource &source : m_outputs) {
        if (LogOutput *output = source())
            output->output(out);
    }
}

void Logger::infoTag(const QString &tag, const QString &message)
{
    // The tag is joined before the text is modified, and log() caps the result.
    log(LogLevel::Info, LoggerTools::modifyLogMessage(tag + QLatin1Char(' ') + message));
}

void Logger::errorTag(const QString &tag, const QString &message)
{
    log(LogLevel::Error, LoggerTools::modifyLogMessage(tag + QLatin1Char(' ') + message));
}
