#pragma once

#include "ErrorReporter.h"

// The REST layer's error reporter backed by the Sentry client: failed exchanges and
// exceptions become events, finished exchanges become breadcrumbs.
class SentryErrorReporter : public ErrorReporter
{
public:
    void captureException(const QString &typeName, const QString &text,
                          const QString &stackTrace = {}) override;
    void captureFailedRequest(const FailedRequestReport &report) override;
    void addHttpBreadcrumb(const QString &method, const QString &url, std::optional<int> statusCode,
                           const QString &reason) override;
};
