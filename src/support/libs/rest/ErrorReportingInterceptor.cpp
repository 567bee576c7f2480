/*
 * Leaves a breadcrumb with the registered reporter, if there is one, and passes the response or
 * error on in any case.
 */
#include "ErrorReportingInterceptor.h"

#include "ErrorReporter.h"

namespace {
QString addressWithoutQuery(const QUrl &url)
{
    // Query and fragment are cut off so that request parameters do not reach the reporter; the
    // rest stays percent-encoded.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
}
} // namespace

void ErrorReportingInterceptor::onResponse(HttpResponse response, const ResponseHandler &handler)
{
    if (ErrorReporter *reporter = ErrorReporter::current())
        reporter->addHttpBreadcrumb(QString::fromLatin1(response.request.method),
                                    addressWithoutQuery(response.request.url), response.statusCode,
                                    {});
    handler.next(std::move(response));
}

void ErrorReportingInterceptor::onError(HttpError error, const ErrorHandler &handler)
{
    if (ErrorReporter *reporter = ErrorReporter::current()) {
        // Stays empty when no answer came, so the reporter can tell that from a real status code.
        std::optional<int> status;
        if (error.response())
            status = error.response()->statusCode;
        reporter->addHttpBreadcrumb(QString::fromLatin1(error.request().method),
                                    addressWithoutQuery(error.request().url), status,
                                    HttpError::kindText(error.kind()));
    }
    handler.next(std::move(error));
}
