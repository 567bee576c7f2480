#pragma once

#include "SentryBreadcrumb.h"
#include "SentryEvent.h"
#include "SentryOptions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The wire form of one event: its JSON payload and the envelope around it
// (header line, item header line, payload line).
class SentryEnvelope
{
public:
    static inline const QString kSdkName = QStringLiteral("guest-screen.sentry");
    static inline const QString kSdkVersion = QStringLiteral("1.0.0");

    // 32 lower-case hex digits, no dashes.
    static QString newEventId();
    // RFC 3339 in UTC with milliseconds: "2024-05-01T12:00:00.123Z".
    static QString timestampText(qint64 micros);

    static QJsonObject eventPayload(const SentryEvent &event, const SentryOptions &options,
                                    const QString &eventId, qint64 timeMicros,
                                    const QList<SentryBreadcrumb> &breadcrumbs = {});
    static QByteArray build(const QString &dsnText, const QString &eventId, qint64 sentAtMicros,
                            const QByteArray &payload);
};
