#pragma once

#include <QString>
#include <QUrl>

// The process-wide slow-request values of the debug settings: responses whose address
// contains the fragment (any letter case) are held back by the delay. Recomputed only when
// a debug setting changes, so after a restart nothing is slowed until one is changed again.
class SlowRequestSettings
{
public:
    static inline const QString kKeyEnabled = QStringLiteral("ServiceDebug.keySlowRequests");
    static inline const QString kKeyUrl = QStringLiteral("ServiceDebug.keySlowRequestsUrl");
    static inline const QString kKeyMs = QStringLiteral("ServiceDebug.keySlowRequestsMs");

    // 0 = off.
    static int slowRequestsMs();
    // "" = off.
    static QString slowRequestsUrl();

    // Applies the rule: on, a non-empty fragment and more than 0 ms (the text parsed as a
    // whole number, anything else counts as 0); otherwise both values are reset.
    static void recompute(bool enabled, const QString &url, const QString &msText);
    // The same from the stored debug settings.
    static void recomputeFromStorage();
    static void reset();

    static bool isActive();
    // The delay for a response from this address, 0 when it is not slowed.
    static int delayFor(const QUrl &url);
};
