#pragma once

#include "FakeHttpServer.h"

#include <functional>

#include <QHash>

// The payloads service: GET "/api/v1/payload/<code>" answers the RootPayload registered for
// the code, 404 for any other code. With an accepted token set, a request without
// "Authorization: Bearer <that token>" gets 401.
class FakePayloadsService
{
public:
    explicit FakePayloadsService(FakeHttpServer &server,
                                 const QString &prefix = QStringLiteral("/payloads"));

    QUrl baseUrl() const { return m_server.url(m_prefix); }
    QString payloadPath(const QString &code) const;

    void addCode(const QString &code, const QJsonObject &rootPayload);
    // Only this bearer token passes; empty: tokens are not checked.
    void setAcceptedToken(const QString &token);
    // Decides per request which bearer tokens pass (empty function: no check).
    void setTokenCheck(std::function<bool(const QString &token)> check)
    {
        m_tokenCheck = std::move(check);
    }
    int payloadRequests() const
    {
        return m_server.count("GET", m_prefix + QStringLiteral("/api/v1/payload/*"));
    }

private:
    FakeReply answer(const FakeRequest &request);

    FakeHttpServer &m_server;
    QString m_prefix;
    std::function<bool(const QString &)> m_tokenCheck;
    QHash<QString, QJsonObject> m_payloads;
};
