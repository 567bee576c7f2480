#pragma once

#include "FailedRequestReport.h"
#include "Registry.h"

#include <QString>
#include <optional>

// The error-reporting client (Sentry) as the REST layer sees it. The application registers
// its implementation in the registry under this type; without one nothing is reported.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;

    // An exception or failure; `stackTrace` is empty when none is known.
    virtual void captureException(const QString &typeName, const QString &text,
                                  const QString &stackTrace = {})
        = 0;
    // A failed HTTP exchange with its request and response context.
    virtual void captureFailedRequest(const FailedRequestReport &report) = 0;
    // Attaches the failure to the active trace span, when there is one.
    virtual void attachErrorToActiveSpan(const QString &errorText) { Q_UNUSED(errorText) }
    // One breadcrumb per finished HTTP exchange; no status code when there was no response.
    virtual void addHttpBreadcrumb(const QString &method, const QString &url,
                                   std::optional<int> statusCode, const QString &reason)
    {
        Q_UNUSED(method)
        Q_UNUSED(url)
        Q_UNUSED(statusCode)
        Q_UNUSED(reason)
    }

    // The registered reporter, or null.
    static ErrorReporter *current()
    {
        if (!Registry::instance().isRegistered<ErrorReporter>())
            return nullptr;
        return &di<ErrorReporter>();
    }
};
