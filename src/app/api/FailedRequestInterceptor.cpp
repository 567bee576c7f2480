/*
 * Turns a failed HTTP exchange into a report for the current ErrorReporter. onError() queues the
 * work on the application's event loop and report() does it at once; an error without a response
 * goes out as a plain exception, one with a response as the full report from buildReport(). The
 * body size policies are fixed at construction, and nothing else is remembered between errors.
 */
#include "FailedRequestInterceptor.h"

#include "ErrorReporter.h"
#include "Log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

namespace {
// Gives the text for a tag from a JSON value of whatever type: a string as it is, an object or
// array as compact JSON, null as "null", and numbers and booleans through QVariant, so true
// becomes "true". Only an undefined value gives nothing.
std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isUndefined())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isNull())
        return QStringLiteral("null");
    return value.toVariant().toString();
}
} // namespace

FailedRequestInterceptor::FailedRequestInterceptor(BodySize requestBodies, BodySize responseBodies)
    : m_requestBodies(requestBodies)
    , m_responseBodies(responseBodies)
{
}

bool FailedRequestInterceptor::allows(BodySize policy, qsizetype length)
{
    switch (policy) {
    case BodySize::Never:
        return false;
    case BodySize::Small:
        // The limit is inclusive and a longer body is dropped whole, not cut: 4000 passes, 4001
        // does not. buildReport() passes QString sizes, so the unit is UTF-16 code units, not
        // bytes.
        return length <= kSmall;
    case BodySize::Medium:
        return length <= kMedium;
    case BodySize::Always:
        return true;
    }
    return false;
}

void FailedRequestInterceptor::onError(const HttpError &error) const
{
    // The queued call may run after this interceptor is gone, so it works on copies of the
    // interceptor and the error, not on `this`.
    const FailedRequestInterceptor copy = *this;
    auto run = [copy, error] {
        try {
            copy.report(error);
        } catch (const std::exception &e) {
            // An exception must not leave a queued call, since Qt's event loop does not support
            // exceptions passing through it.
            logE(QStringLiteral("Failed report request error"), e);
        }
    };
    // Without an application object there is nothing to post the call to, so the report is made on
    // the spot.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
    else
        run();
}

void FailedRequestInterceptor::report(const HttpError &error) const
{
    ErrorReporter *reporter = ErrorReporter::current();
    if (!reporter)
        return;
    reporter->attachErrorToActiveSpan(error.text());
    if (!error.response()) {
        reporter->captureException(HttpError::typeName(), error.text());
        return;
    }
    reporter->captureFailedRequest(buildReport(error));
}

FailedRequestReport FailedRequestInterceptor::buildReport(const HttpError &error) const
{
    const HttpRequest &request = error.request();
    FailedRequestReport report;
    report.exceptionType = HttpError::typeName();
    report.mechanismType = kMechanismType;
    report.mechanismDescription = error.cause();
    // The query travels in its own field and the fragment is dropped: a URL ending in "/a?x=1#f"
    // gives one ending in "/a", and the query "x=1".
    report.request.url
        = request.url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    report.request.query = request.url.query(QUrl::FullyEncoded);
    report.request.method = QString::fromLatin1(request.method);
    for (const HttpHeaders::Entry &header : request.headers.entries()) {
        if (!HttpHeaders::isCredential(header.first))
            report.request.headers.append(header);
    }
    const bool secret = request.hasSecretBodies();
    // The secret mark is tested before the size policy, so even BodySize::Always does not let such
    // a request body through.
    if (!secret && request.body) {
        const QString body = QString::fromUtf8(*request.body);
        if (allows(m_requestBodies, body.size()))
            report.request.body = body;
    }
    report.transaction = request.url.path();

    // 0 stands for "no response" in both the text and the status field.
    const int status = error.response() ? error.response()->statusCode : 0;
    report.exceptionText = QStringLiteral("Failed ") + request.methodAndUrl()
        + QStringLiteral(",  status code: ") + QString::number(status);
    report.response.statusCode = status;
    if (!error.response())
        return report;
    const HttpResponse &response = *error.response();
    // An error reply of the token endpoint carries no token, so it is reported like others.
    const QString responseBody = response.bodyText();
    if (allows(m_responseBodies, responseBody.size()))
        report.response.body = responseBody;
    // This is the size the server declared, so it is set even when the body itself was too long to
    // include. A missing, non-numeric or negative header leaves the field untouched.
    if (const std::optional<QString> length = response.header(QStringLiteral("content-length"))) {
        bool ok = false;
        const qint64 size = length->trimmed().toLongLong(&ok);
        if (ok && size >= 0)
            report.response.bodySize = size;
    }

    // A body that is not a JSON object adds no tags of its own; the report then has only the
    // status tag.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (document.isObject()) {
        const QJsonObject body = document.object();
        if (body.contains(QStringLiteral("detail"))) {
            if (const std::optional<QString> detail = textOf(body.value(QStringLiteral("detail"))))
                report.tags.append({ QStringLiteral("error_message"), *detail });
        }
        // "code" wins over "error_code", but only as a string: {"code": 5, "error_code": "X"} is
        // tagged "X".
        const QJsonValue code = body.value(QStringLiteral("code"));
        const QJsonValue errorCode = body.value(QStringLiteral("error_code"));
        if (code.isString())
            report.tags.append({ QStringLiteral("error_code"), code.toString() });
        else if (errorCode.isString())
            report.tags.append({ QStringLiteral("error_code"), errorCode.toString() });
    }
    report.tags.append({ QStringLiteral("status_code"), QString::number(status) });
    return report;
}
