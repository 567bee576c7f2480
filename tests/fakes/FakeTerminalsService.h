#pragma once

#include "FakeHttpServer.h"

#include <functional>

#include <QJsonValue>

// The terminals service: PUT ".../api/v1/terminals/<id>/components/<key>/connect" answers
// the connect reply, POST ".../api/v1/terminals/<id>/components/<key>/tasks" a task reply
// (status 3 = done) whose result is the configured value. With an accepted token set, a
// request without "Authorization: Bearer <that token>" gets 401.
class FakeTerminalsService
{
public:
    explicit FakeTerminalsService(FakeHttpServer &server,
                                  const QString &prefix = QStringLiteral("/terminals"));

    QUrl baseUrl() const { return m_server.url(m_prefix); }

    void setConnectReply(const QJsonObject &reply) { m_connectReply = reply; }
    // The subscribe task's result (an AppContext object on success) and status.
    void setTaskResult(const QJsonValue &result, int status = 3);
    void setAcceptedToken(const QString &token);
    // Decides per request which bearer tokens pass (empty function: no check).
    void setTokenCheck(std::function<bool(const QString &token)> check)
    {
        m_tokenCheck = std::move(check);
    }

    QList<FakeRequest> connectRequests() const;
    QList<FakeRequest> taskRequests() const;

    // A complete connect reply: broker on 127.0.0.1:5672 (guest/guest, vhost "/"),
    // session timeout 30 minutes, settings PIN "1234".
    static QJsonObject sampleConnectReply(const QString &id = QStringLiteral("gs-terminal-1"));

private:
    FakeReply answer(const FakeRequest &request);

    FakeHttpServer &m_server;
    QString m_prefix;
    std::function<bool(const QString &)> m_tokenCheck;
    QJsonObject m_connectReply;
    QJsonValue m_taskResult;
    int m_taskStatus = 3;
    int m_taskCount = 0;
};
