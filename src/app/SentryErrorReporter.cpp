/*
 * Translates the REST layer's plain reports into the Sentry client's own types and hands them
 * over. Each method first asks startedClient() for the client and returns without effect when it
 * gets null, so callers need not know whether Sentry is running. No state is kept between calls.
 */
#include "SentryErrorReporter.h"

#include "SentryClient.h"
#include "SentryStackTrace.h"

#include <QUrl>

namespace {
// The client is fetched only once the registry says it exists, and one that exists but is not
// started counts as absent.
SentryClient *startedClient()
{
    if (!Registry::instance().isCreated<SentryClient>())
        return nullptr;
    SentryClient &client = di<SentryClient>();
    return client.isStarted() ? &client : nullptr;
}
} // namespace

void SentryErrorReporter::captureException(const QString &typeName, const QString &text,
                                           const QString &stackTrace)
{
    if (SentryClient *client = startedClient())
        client->captureException(typeName, text, SentryStackTrace::parse(stackTrace));
}

void SentryErrorReporter::captureFailedRequest(const FailedRequestReport &report)
{
    SentryClient *client = startedClient();
    if (!client)
        return;
    SentryException exception;
    exception.type = report.exceptionType;
    exception.value = report.exceptionText;
    exception.mechanismType = report.mechanismType;
    exception.mechanismDescription = report.mechanismDescription;
    // In Sentry this flag tells an exception the program caught from a crash.
    exception.handled = true;

    SentryRequestContext request;
    request.method = report.request.method;
    // buildReport() strips the query from the URL, so it is put back here. An empty query is
    // skipped because setQuery() with an empty, non-null string would leave a bare "?".
    QUrl url(report.request.url);
    if (!report.request.query.isEmpty())
        url.setQuery(report.request.query);
    request.url = url;
    request.headers = report.request.headers;
    request.body = report.request.body;

    SentryResponseContext response;
    response.statusCode = report.response.statusCode;
    response.body = report.response.body;
    response.bodySize = report.response.bodySize;

    // A map holds one value per name, so of two tags with the same name the later one wins.
    QMap<QString, QString> tags;
    for (const auto &[name, value] : report.tags)
        tags.insert(name, value);
    client->captureFailedRequest(exception, request, response, tags);
}

void SentryErrorReporter::addHttpBreadcrumb(const QString &method, const QString &url,
                                            std::optional<int> statusCode, const QString &reason)
{
    SentryClient *client = startedClient();
    if (!client)
        return;
    SentryBreadcrumb crumb;
    crumb.type = QStringLiteral("http");
    crumb.category = QStringLiteral("http");
    crumb.data.insert(QStringLiteral("method"), method);
    crumb.data.insert(QStringLiteral("url"), url);
    // Only an absent status leaves the field out; a present 0 would still be written.
    if (statusCode)
        crumb.data.insert(QStringLiteral("status_code"), *statusCode);
    if (!reason.isEmpty())
        crumb.data.insert(QStringLiteral("reason"), reason);
    client->addBreadcrumb(std::move(crumb));
}
