/*
 * Writes compact lines for traffic passing through the interceptor chain and then hands each
 * object on through its handler. The static functions only build text; the three overrides decide
 * the level and the moment of writing. Requests and responses go out at info level under the tag,
 * errors at error level without it. A response whose address has a delay gets a notice at once,
 * while its normal line and the handover wait for a timer.
 */
#include "CompactLogInterceptor.h"

#include "Log.h"
#include "Logger.h"
#include "Registry.h"
#include "SlowRequestSettings.h"

#include <QTimer>

namespace {
void info(const QString &text)
{
    if (Log::hasLogger())
        di<Logger>().infoTag(CompactLogInterceptor::kTag, text);
}
} // namespace

QString CompactLogInterceptor::requestLine(const HttpRequest &request)
{
    return QStringLiteral("=> [") + request.methodAndUrl() + QStringLiteral("] headers[")
        + request.headers.toLogText() + QStringLiteral("] data[") + request.bodyLogText()
        + QLatin1Char(']');
}

QString CompactLogInterceptor::responseLine(const HttpResponse &response)
{
    return QStringLiteral("<= [") + response.request.methodAndUrl() + QStringLiteral("] code[")
        + QString::number(response.statusCode) + QStringLiteral("] headers[")
        + response.headersLogText() + QStringLiteral("] data[") + response.bodyLogText()
        + QLatin1Char(']');
}

QString CompactLogInterceptor::slowLine(const HttpResponse &response)
{
    return QStringLiteral("!= [") + response.request.methodAndUrl() + QStringLiteral("] headers[")
        + response.headersLogText() + QStringLiteral("] Запрос замедлен!");
}

QString CompactLogInterceptor::errorLine(const HttpError &error)
{
    const HttpRequest &request = error.request();
    // Without a response the cause is all there is to show, so its text is used in place of a
    // status code and body.
    if (!error.response()) {
        QString text = error.text();
        // The pair is replaced before the single line feed; the other order would leave a stray
        // carriage return in front of each comma.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
        text.replace(QLatin1Char('\n'), QStringLiteral(", "));
        return QStringLiteral("Request <= [") + request.methodAndUrl()
            + QStringLiteral("] headers[") + request.headers.toLogText()
            + QStringLiteral("] Exception [") + HttpError::typeName() + QStringLiteral("] [") + text
            + QLatin1Char(']');
    }
    const HttpResponse &response = *error.response();
    const QString code = QString::number(response.statusCode);
    return QStringLiteral("Request <= [") + request.methodAndUrl() + QStringLiteral("] ERROR ")
        + code + QStringLiteral(" headers[") + request.headers.toLogText() + QStringLiteral("] [")
        + request.methodAndUrl() + QStringLiteral("] code[") + code + QStringLiteral("] data[")
        + response.bodyLogText() + QLatin1Char(']');
}

void CompactLogInterceptor::onRequest(HttpRequest request, const RequestHandler &handler)
{
    info(requestLine(request));
    // The line is built first because the request is moved away here. The chain goes on only
    // through the handler.
    handler.next(std::move(request));
}

void CompactLogInterceptor::onResponse(HttpResponse response, const ResponseHandler &handler)
{
    const int delay = SlowRequestSettings::delayFor(response.request.url);
    // Zero or less means no delay, and the response goes on within this same call.
    if (delay <= 0) {
        info(responseLine(response));
        handler.next(std::move(response));
        return;
    }
    if (Log::hasLogger())
        di<Logger>().errorTag(kTag, slowLine(response));
    // Only this response waits; the handler keeps its call alive meanwhile.
    QTimer::singleShot(delay, [response = std::move(response), handler]() mutable {
        // Written when the response is released, not when it arrived, so the log shows this line
        // after the delay. The lambda is mutable so that the stored response can be moved on.
        info(responseLine(response));
        handler.next(std::move(response));
    });
}

void CompactLogInterceptor::onError(HttpError error, const ErrorHandler &handler)
{
    // Only the logging depends on a registered logger; the error is passed on either way.
    if (Log::hasLogger())
        di<Logger>().error(errorLine(error));
    handler.next(std::move(error));
}
