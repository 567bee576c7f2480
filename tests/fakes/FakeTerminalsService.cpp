/*
 * Plays the terminals API with one handler for two wildcard routes, PUT and POST. The handler
 * checks the token, splits the path and answers either the stored connect reply or a task reply
 * built from the request and the configured result. The routes capture this object, so it must
 * live as long as the server can call them. Request queries read the server's record, so they also
 * include requests that were answered with an error.
 */
#include "FakeTerminalsService.h"

#include <QDateTime>
#include <QJsonArray>

namespace {
const QString kTerminalsPath = QStringLiteral("/api/v1/terminals/");
}

FakeTerminalsService::FakeTerminalsService(FakeHttpServer &server, const QString &prefix)
    : m_server(server)
    , m_prefix(prefix)
    , m_connectReply(sampleConnectReply())
    , m_taskResult(QJsonObject())
{
    // The server supports "*" only at the end, so the variable id and key inside the path have to
    // be checked in answer.
    const QString pattern = m_prefix + kTerminalsPath + QLatin1Char('*');
    m_server.on("PUT", pattern, [this](const FakeRequest &request) { return answer(request); });
    m_server.on("POST", pattern, [this](const FakeRequest &request) { return answer(request); });
}

void FakeTerminalsService::setTaskResult(const QJsonValue &result, int status)
{
    m_taskResult = result;
    // This status goes into the JSON body; the HTTP status of a task reply stays 200.
    m_taskStatus = status;
}

QList<FakeRequest> FakeTerminalsService::connectRequests() const
{
    QList<FakeRequest> list;
    for (const FakeRequest &request :
         m_server.requests("PUT", m_prefix + kTerminalsPath + QLatin1Char('*'))) {
        // The wildcard also catches other PUT paths, hence the filter on the last segment.
        if (request.path.endsWith(QLatin1String("/connect")))
            list.append(request);
    }
    return list;
}

QList<FakeRequest> FakeTerminalsService::taskRequests() const
{
    QList<FakeRequest> list;
    for (const FakeRequest &request :
         m_server.requests("POST", m_prefix + kTerminalsPath + QLatin1Char('*'))) {
        if (request.path.endsWith(QLatin1String("/tasks")))
            list.append(request);
    }
    return list;
}

// Static, so a test can take this object, change single fields and pass it to setConnectReply.
QJsonObject FakeTerminalsService::sampleConnectReply(const QString &id)
{
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("number"), 1 },
        { QStringLiteral("rabbit_mq_config"),
          QJsonObject { { QStringLiteral("user"), QStringLiteral("guest") },
                        { QStringLiteral("password"), QStringLiteral("guest") },
                        { QStringLiteral("vhost"), QStringLiteral("/") },
                        { QStringLiteral("host"), QStringLiteral("127.0.0.1") },
                        { QStringLiteral("port"), QStringLiteral("5672") } } },
        { QStringLiteral("config"),
          QJsonObject {
              { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("session_timeout_minutes"), 30 },
                              { QStringLiteral("settings_pin"), QStringLiteral("1234") } } } } },
        { QStringLiteral("attributes"), QJsonArray() },
        { QStringLiteral("tasks"), QJsonArray() },
    };
}

FakeReply FakeTerminalsService::answer(const FakeRequest &request)
{
    if (m_tokenCheck && !m_tokenCheck(request.bearerToken()))
        return FakeReply::json(
            QJsonObject { { QStringLiteral("detail"), QStringLiteral("Unauthorized") } }, 401);
    // <id>/components/<key>/<action>
    const QStringList parts
        = request.path.mid(m_prefix.size() + kTerminalsPath.size()).split(QLatin1Char('/'));
    // "gs-terminal-1/components/web/tasks" splits into 4 parts. A trailing slash would add an
    // empty fifth and give 404. The size test must come first, because at() requires a valid
    // index.
    if (parts.size() != 4 || parts.at(1) != QLatin1String("components"))
        return FakeReply::json(
            QJsonObject { { QStringLiteral("detail"), QStringLiteral("Not found") } }, 404);
    if (request.method == "PUT" && parts.at(3) == QLatin1String("connect"))
        return FakeReply::json(m_connectReply);
    if (request.method == "POST" && parts.at(3) == QLatin1String("tasks")) {
        const QJsonObject task = request.json();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // Method, payload and expiration are echoed from the request. A missing expiration becomes
        // 0, and a missing payload leaves its key out, since inserting an undefined value stores
        // nothing. Ids count up from "task-1", and only for tasks that get this far.
        QJsonObject reply {
            { QStringLiteral("id"), QStringLiteral("task-") + QString::number(++m_taskCount) },
            { QStringLiteral("terminal_id"), parts.at(0) },
            { QStringLiteral("component_key"), parts.at(2) },
            { QStringLiteral("relative_expiration"),
              task.value(QStringLiteral("relative_expiration")).toInt() },
            { QStringLiteral("method"), task.value(QStringLiteral("method")).toString() },
            { QStringLiteral("payload"), task.value(QStringLiteral("payload")) },
            { QStringLiteral("status"), m_taskStatus },
            { QStringLiteral("updated_at"), now },
            { QStringLiteral("created_at"), now },
        };
        // Setting a null or undefined result therefore produces a reply without the "result" key.
        if (!m_taskResult.isNull() && !m_taskResult.isUndefined())
            reply.insert(QStringLiteral("result"), m_taskResult);
        return FakeReply::json(reply);
    }
    // Reached by a well-formed path with the wrong action or method, such as PUT on "tasks".
    return FakeReply::json(
        QJsonObject { { QStringLiteral("detail"), QStringLiteral("Not found") } }, 404);
}

void FakeTerminalsService::setAcceptedToken(const QString &token)
{
    // An empty token removes whatever check is set, including one from setTokenCheck.
    if (token.isEmpty())
        m_tokenCheck = {};
    else
        m_tokenCheck = [token](const QString &t) {
            return t == token;
        };
}
