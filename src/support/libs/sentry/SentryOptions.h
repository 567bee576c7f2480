#pragma once

#include <QMap>
#include <QString>

// How the error-reporting client runs. The program starts it with every error sampled
// (sampleRate 1.0) and debug output off.
struct SentryOptions
{
    QString dsn; // the client key URL (a credential, never logged)
    QString release; // left out of events when empty
    QString environment; // left out of events when empty
    QMap<QString, QString> tags; // every event carries these; its own tag of the same name wins
    QString logger = QStringLiteral("guest-screen");
    bool debug = false; // log each send's outcome
    double sampleRate = 1.0; // share of error events sent, 0..1
    double tracesSampleRate = 1.0; // kept for the record; no transactions are sent
    int maxQueueSize = 100; // events waiting to be sent; the oldest go first when full
    int maxBreadcrumbs = 100;
    int sendTimeoutMs = 30000; // per envelope; a silent server does not hold the queue
};
