/*
 * Reads a trace line by line and tries three patterns in turn, the first match filling the frame.
 * Frames keep the order of the text, and blank lines give none.
 */
#include "SentryStackTrace.h"

#include <QRegularExpression>

QList<SentryFrame> SentryStackTrace::parse(const QString &trace)
{
    static const QRegularExpression numbered(
        QStringLiteral(R"(^#\d+\s+(?:0x[0-9a-fA-F]+\s+in\s+)?(.+?)(?:\s+at\s+(.+):(\d+))?$)"));
    static const QRegularExpression fileLine(QStringLiteral(R"(^(\S+):(\d+)(?:\s+(.+))?$)"));
    // "app(run+0x1f) [0x4f]" gives module "app" and function "run"; "app(+0x1f)" leaves the
    // function empty.
    static const QRegularExpression backtrace(
        QStringLiteral(R"(^(\S+)\(([^+)]*)(?:\+0x[0-9a-fA-F]+)?\)\s*(?:\[0x[0-9a-fA-F]+\])?$)"));

    QList<SentryFrame> frames;
    for (const QString &raw : trace.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        SentryFrame frame;
        if (const auto m = numbered.match(line); m.hasMatch()) {
            frame.function = m.captured(1);
            frame.file = m.captured(2);
            frame.line = m.captured(3).toInt();
        } else if (const auto m = fileLine.match(line); m.hasMatch()) {
            frame.file = m.captured(1);
            frame.line = m.captured(2).toInt();
            frame.function = m.captured(3);
        } else if (const auto m = backtrace.match(line); m.hasMatch()) {
            frame.module = m.captured(1);
            frame.function = m.captured(2);
        } else {
            // Keeps unrecognised text visible in the report.
            frame.function = line;
        }
        frames.append(frame);
    }
    return frames;
}
