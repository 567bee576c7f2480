/*
 * Spreads each request, response and error over several tagged log lines, then passes the object
 * on unchanged. The lines are written before the handover because that moves the object away.
 * Without a registered logger the lines are skipped and the chain still continues.
 */
#include "DetailedLogInterceptor.h"

#include "Log.h"
#include "Logger.h"
#include "Registry.h"

namespace {
void line(const QString &text)
{
    if (Log::hasLogger())
        di<Logger>().infoTag(DetailedLogInterceptor::kTag, text);
}
} // namespace

void DetailedLogInterceptor::onRequest(HttpRequest request, const RequestHandler &handler)
{
    line(QStringLiteral("*** Request *** ") + request.methodAndUrl());
    line(QStringLiteral("headers: ") + request.headers.toLogText());
    line(QStringLiteral("data: ") + request.bodyLogText());
    handler.next(std::move(request));
}

void DetailedLogInterceptor::onResponse(HttpResponse response, const ResponseHandler &handler)
{
    line(QStringLiteral("*** Response *** ") + response.request.methodAndUrl()
         + QStringLiteral(" statusCode: ") + QString::number(response.statusCode));
    line(QStringLiteral("headers: ") + response.headersLogText());
    line(QStringLiteral("data: ") + response.bodyLogText());
    handler.next(std::move(response));
}

void DetailedLogInterceptor::onError(HttpError error, const ErrorHandler &handler)
{
    line(QStringLiteral("*** Error *** ") + error.request().methodAndUrl());
    QString text = error.text();
    // Line feeds become commas so that a cause of several lines stays in one log entry.
    text.replace(QLatin1Char('\n'), QStringLiteral(", "));
    line(QStringLiteral("error: ") + text);
    // An error has no response when no HTTP answer was obtained, as with a time-out or a refused
    // connection; the status, headers and body are then left out.
    if (error.response()) {
        line(QStringLiteral("statusCode: ") + QString::number(error.response()->statusCode));
        line(QStringLiteral("headers: ") + error.response()->headersLogText());
        line(QStringLiteral("data: ") + error.response()->bodyLogText());
    }
    handler.next(std::move(error));
}
