#pragma once

#include <QString>

class SentryClient;

// A crash's evidence across two starts. While the program runs, CrashHandler is armed to write
// a dump into the reports folder. At the next start collectPrevious() turns a dump into a
// readable "[FATAL]" entry of the log (the stack, and the last log lines before the crash), so
// the diagnostic log holds it, and into a report file kept in the reports folder until it has
// been sent; sendPending() sends the kept reports through the started Sentry client and deletes
// each once the client has delivered it.
class AppCrashReports
{
public:
    // Kept reports beyond this many (a screen that crashes at every start with no Sentry) go,
    // oldest first.
    static constexpr int kMaxKeptReports = 5;
    // The log lines before the crash that the log entry and the report carry.
    static constexpr int kLastLogLines = 40;
    // The innermost frames the log entry shows (the report carries them all).
    static constexpr int kLoggedFrames = 40;
    static inline const QString kReportPrefix = QStringLiteral("crash-");

    // Reads the dump the previous run left, if any; then arms the handler for this run.
    static void collectPreviousAndArm();
    static void collectPrevious(const QString &reportsFolder);
    static void sendPending(SentryClient &client, const QString &reportsFolder);
    static QString reportsFolder();
};
