/*
 * Accepts log pushes on one server route and keeps the accepted bodies, from which the log lines
 * are parsed on demand. Rejected pushes still appear in the server's request record, but not among
 * the lines.
 */
#include "FakeLokiService.h"

#include <QJsonArray>

FakeLokiService::FakeLokiService(FakeHttpServer &server, const QString &prefix)
    : m_server(server)
    , m_prefix(prefix)
{
    m_server.on("POST", m_prefix + kPushPath,
                [this](const FakeRequest &request) { return answer(request); });
}

void FakeLokiService::setCredential(const QString &user, const QString &password)
{
    // User "u" and password "p" give "Basic dTpw". Two empty strings still turn the check on, as
    // the stored header is then not empty.
    m_expectedAuthorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

FakeReply FakeLokiService::answer(const FakeRequest &request)
{
    // A forced failure comes before the credential check.
    if (m_failureStatus != 0)
        return FakeReply::text("failure", m_failureStatus);
    if (!m_expectedAuthorization.isEmpty()
        && request.header("Authorization") != m_expectedAuthorization)
        return FakeReply::text("unauthorized", 401);
    m_accepted.append(request.body);
    return FakeReply::empty(204);
}

QStringList FakeLokiService::pushedLines() const
{
    QStringList lines;
    for (const QByteArray &body : m_accepted) {
        const QJsonArray streams
            = QJsonDocument::fromJson(body).object().value(QStringLiteral("streams")).toArray();
        for (const QJsonValue &stream : streams) {
            // Values [["1","a"],["2","b"]] add "a" and "b". A body that is not JSON adds nothing.
            for (const QJsonValue &value :
                 stream.toObject().value(QStringLiteral("values")).toArray())
                lines << value.toArray().at(1).toString();
        }
    }
    return lines;
}
