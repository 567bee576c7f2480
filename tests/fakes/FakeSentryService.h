#pragma once

#include "FakeHttpServer.h"

// A Sentry endpoint for project 1: POST "/api/1/envelope/" and "/api/1/store/" answer
// {"id": ...} and keep each body. The DSN to use is dsn().
class FakeSentryService
{
public:
    explicit FakeSentryService(FakeHttpServer &server, const QString &prefix = {});

    // "http://public@127.0.0.1:<port>[prefix]/1"
    QString dsn() const;
    QList<FakeRequest> envelopes() const
    {
        return m_server.requests("POST", m_prefix + QStringLiteral("/api/1/envelope/"));
    }
    QList<FakeRequest> stored() const
    {
        return m_server.requests("POST", m_prefix + QStringLiteral("/api/1/store/"));
    }
    int eventCount() const { return int(envelopes().size() + stored().size()); }

private:
    FakeHttpServer &m_server;
    QString m_prefix;
};
