#include "SentryEnvelope.h"

#include "SentryScrubber.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

QJsonObject headerObject(const QList<QPair<QString, QString>> &headers)
{
    QJsonObject object;
    for (const auto &header : SentryScrubber::headers(headers)) {
        const QString existing = object.value(header.first).toString();
        object.insert(header.first,
                      existing.isEmpty() ? header.second
                                         : existing + QStringLiteral(", ") + header.second);
    }
    return object;
}

QJsonObject exceptionObject(const SentryException &exception)
{
    QJsonObject value;
    value.insert(QStringLiteral("type"), exception.type);
    value.insert(QStringLiteral("value"), exception.value);
    if (!exception.mechanismType.isEmpty() || exception.handled.has_value()) {
        QJsonObject mechanism;
        mechanism.insert(QStringLiteral("type"),
                         exception.mechanismType.isEmpty() ? QStringLiteral("generic")
                                                           : exception.mechanismType);
        if (exception.handled.has_value())
            mechanism.insert(QStringLiteral("handled"), *exception.handled);
        if (!exception.mechanismDescription.isEmpty())
            mechanism.insert(QStringLiteral("description"), exception.mechanismDescription);
        value.insert(QStringLiteral("mechanism"), mechanism);
    }
    if (!exception.frames.isEmpty()) {
        // The server wants the outermost call first.
        QJsonArray frames;
        for (auto it = exception.frames.crbegin(); it != exception.frames.crend(); ++it) {
            QJsonObject frame;
            if (!it->function.isEmpty())
                frame.insert(QStringLiteral("function"), it->function);
            if (!it->file.isEmpty())
                frame.insert(QStringLiteral("filename"), it->file);
            if (it->line > 0)
                frame.insert(QStringLiteral("lineno"), it->line);
            if (!it->module.isEmpty())
                frame.insert(QStringLiteral("package"), it->module);
            frames.append(frame);
        }
        value.insert(QStringLiteral("stacktrace"),
                     QJsonObject { { QStringLiteral("frames"), frames } });
    }
    return value;
}

QJsonObject requestObject(const SentryRequestContext &request)
{
    QJsonObject object;
    object.insert(QStringLiteral("url"), SentryScrubber::urlWithoutQuery(request.url));
    const QString query = SentryScrubber::query(request.url);
    if (!query.isEmpty())
        object.insert(QStringLiteral("query_string"), query);
    if (!request.method.isEmpty())
        object.insert(QStringLiteral("method"), request.method.toUpper());
    const QJsonObject headers = headerObject(request.headers);
    if (!headers.isEmpty())
        object.insert(QStringLiteral("headers"), headers);
    if (request.body.has_value())
        object.insert(QStringLiteral("data"), SentryScrubber::body(*request.body));
    return object;
}

QJsonObject responseObject(const SentryResponseContext &response)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), QStringLiteral("response"));
    object.insert(QStringLiteral("status_code"), response.statusCode);
    if (response.bodySize.has_value() && *response.bodySize >= 0)
        object.insert(QStringLiteral("body_size"), static_cast<double>(*response.bodySize));
    const QJsonObject headers = headerObject(response.headers);
    if (!headers.isEmpty())
        object.insert(QStringLiteral("headers"), headers);
    if (response.body.has_value())
        object.insert(QStringLiteral("data"), SentryScrubber::body(*response.body));
    return object;
}

} // namespace

QString SentryEnvelope::newEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString SentryEnvelope::timestampText(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QJsonObject SentryEnvelope::eventPayload(const SentryEvent &event, const SentryOptions &options,
                                         const QString &eventId, qint64 timeMicros,
                                         const QList<SentryBreadcrumb> &breadcrumbs)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("event_id"), eventId);
    payload.insert(QStringLiteral("timestamp"), timestampText(timeMicros));
    payload.insert(QStringLiteral("platform"), QStringLiteral("native"));
    payload.insert(QStringLiteral("level"), event.level);
    payload.insert(QStringLiteral("logger"),
                   event.logger.isEmpty() ? options.logger : event.logger);
    if (!options.release.isEmpty())
        payload.insert(QStringLiteral("release"), options.release);
    if (!options.environment.isEmpty())
        payload.insert(QStringLiteral("environment"), options.environment);
    if (!event.transaction.isEmpty())
        payload.insert(QStringLiteral("transaction"), event.transaction);
    payload.insert(QStringLiteral("sdk"),
                   QJsonObject { { QStringLiteral("name"), kSdkName },
                                 { QStringLiteral("version"), kSdkVersion } });
    if (!event.message.isEmpty())
        payload.insert(QStringLiteral("message"),
                       QJsonObject { { QStringLiteral("formatted"), event.message } });
    if (event.exception.has_value())
        payload.insert(QStringLiteral("exception"),
                       QJsonObject { { QStringLiteral("values"),
                                       QJsonArray { exceptionObject(*event.exception) } } });
    QMap<QString, QString> allTags = options.tags;
    for (auto it = event.tags.cbegin(); it != event.tags.cend(); ++it)
        allTags.insert(it.key(), it.value());
    if (!allTags.isEmpty()) {
        QJsonObject tags;
        for (auto it = allTags.cbegin(); it != allTags.cend(); ++it)
            tags.insert(it.key(), it.value());
        payload.insert(QStringLiteral("tags"), tags);
    }
    if (!event.extra.isEmpty())
        payload.insert(QStringLiteral("extra"), QJsonObject::fromVariantMap(event.extra));
    if (event.request.has_value())
        payload.insert(QStringLiteral("request"), requestObject(*event.request));
    if (event.response.has_value())
        payload.insert(
            QStringLiteral("contexts"),
            QJsonObject { { QStringLiteral("response"), responseObject(*event.response) } });
    if (!breadcrumbs.isEmpty()) {
        QJsonArray values;
        for (const SentryBreadcrumb &crumb : breadcrumbs) {
            QJsonObject value;
            value.insert(QStringLiteral("timestamp"), timestampText(crumb.timeMicros));
            value.insert(QStringLiteral("type"), crumb.type);
            if (!crumb.category.isEmpty())
                value.insert(QStringLiteral("category"), crumb.category);
            if (!crumb.message.isEmpty())
                value.insert(QStringLiteral("message"), crumb.message);
            value.insert(QStringLiteral("level"), crumb.level);
            if (!crumb.data.isEmpty())
                value.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(crumb.data));
            values.append(value);
        }
        payload.insert(QStringLiteral("breadcrumbs"),
                       QJsonObject { { QStringLiteral("values"), values } });
    }
    return payload;
}

QByteArray SentryEnvelope::build(const QString &dsnText, const QString &eventId,
                                 qint64 sentAtMicros, const QByteArray &payload)
{
    const QJsonObject header { { QStringLiteral("event_id"), eventId },
                               { QStringLiteral("dsn"), dsnText },
                               { QStringLiteral("sent_at"), timestampText(sentAtMicros) },
                               { QStringLiteral("sdk"),
                                 QJsonObject { { QStringLiteral("name"), kSdkName },
                                               { QStringLiteral("version"), kSdkVersion } } } };
    const QJsonObject item { { QStringLiteral("type"), QStringLiteral("event") },
                             { QStringLiteral("length"), static_cast<qint64>(payload.size()) },
                             { QStringLiteral("content_type"),
                               QStringLiteral("application/json") } };
    QByteArray out = QJsonDocument(header).toJson(QJsonDocument::Compact);
    out += '\n';
    out += QJsonDocument(item).toJson(QJsonDocument::Compact);
    out += '\n';
    out += payload;
    out += '\n';
    return out;
}
