#pragma once

#include "FakeHttpServer.h"

// The Loki push endpoint: POST "/loki/api/v1/push/mobile" answers 204 and keeps each
// pushed body. With a credential set, a push without that Basic credential gets 401.
class FakeLokiService
{
public:
    static inline const QString kPushPath = QStringLiteral("/loki/api/v1/push/mobile");

    explicit FakeLokiService(FakeHttpServer &server, const QString &prefix = {});

    QUrl pushUrl() const { return m_server.url(m_prefix + kPushPath); }
    void setCredential(const QString &user, const QString &password);
    // The next pushes fail with this status (0: accept again).
    void setFailureStatus(int status) { m_failureStatus = status; }

    QList<FakeRequest> pushes() const { return m_server.requests("POST", m_prefix + kPushPath); }
    // The log lines of every accepted push, in order (the second element of each value).
    QStringList pushedLines() const;

private:
    FakeReply answer(const FakeRequest &request);

    FakeHttpServer &m_server;
    QString m_prefix;
    QByteArray m_expectedAuthorization;
    int m_failureStatus = 0;
    QList<QByteArray> m_accepted;
};
