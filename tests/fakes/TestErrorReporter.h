/*
 * Keeps each report in a public list instead of sending it, in the order of the calls. A test
 * hands the object to the code under test and then reads the lists; nothing clears them, so a
 * count covers the object's whole life.
 */
#pragma once

#include "ErrorReporter.h"

#include <QList>
#include <QStringList>

// Records what would go to the error-reporting client.
class TestErrorReporter : public ErrorReporter
{
public:
    struct Exception
    {
        QString typeName;
        QString text;
        QString stackTrace;
    };

    QList<Exception> exceptions;
    QList<FailedRequestReport> failedRequests;
    QStringList breadcrumbs; // "GET url 200" / "GET url - reason"
    QStringList spanErrors;

    void captureException(const QString &typeName, const QString &text,
                          const QString &stackTrace = {}) override
    {
        exceptions.append({ typeName, text, stackTrace });
    }
    void captureFailedRequest(const FailedRequestReport &report) override
    {
        failedRequests.append(report);
    }
    void attachErrorToActiveSpan(const QString &errorText) override { spanErrors << errorText; }
    void addHttpBreadcrumb(const QString &method, const QString &url, std::optional<int> statusCode,
                           const QString &reason) override
    {
        // With a status code the reason is left out, so a test that looks for the reason has to
        // pass no code.
        breadcrumbs << method + QLatin1Char(' ') + url + QLatin1Char(' ')
                + (statusCode ? QString::number(*statusCode) : QStringLiteral("- ") + reason);
    }
};
