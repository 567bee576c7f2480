#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What one filter of the message listener says about a message: the lines it has to log, in
// order, and, when it refuses the message, the reason counted in the health monitor. The
// listener logs the lines itself, so they carry its caller like every line of its handler.
struct RabbitFilterVerdict
{
    enum class Level { Trace, Info, Error };
    struct Line
    {
        Level level;
        QString text;
    };

    QList<Line> lines;
    std::optional<QString> refusal;

    bool refused() const { return refusal.has_value(); }
    // Goes on, after logging this line.
    RabbitFilterVerdict &note(Level level, QString text)
    {
        lines.append({ level, std::move(text) });
        return *this;
    }
    // Refused for `reason`, after logging this line.
    static RabbitFilterVerdict refuse(const QString &reason, Level level, QString text)
    {
        RabbitFilterVerdict verdict;
        verdict.note(level, std::move(text));
        verdict.refusal = reason;
        return verdict;
    }
};
