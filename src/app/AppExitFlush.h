#pragma once

// Before the process ends: what log shipping and error reporting still hold is sent, waiting
// at most the given time for both together (a server that does not answer must not hold up
// the exit or a crash report).
class AppExitFlush
{
public:
    static constexpr int kTimeoutMs = 2000;
    // An orderly stop (a service manager's SIGTERM) may wait a little longer.
    static constexpr int kStopTimeoutMs = 3000;

    // Sends the Loki queue and the Sentry queue and waits on this thread's event loop until
    // both have drained or the time is up; true when everything went out.
    static bool run(int timeoutMs = kTimeoutMs);
    // The same for Sentry alone, from any thread (the terminate handler): on the client's
    // thread it runs the event loop; elsewhere it waits while the client's thread sends.
    static bool flushReports(int timeoutMs = kTimeoutMs);
};
