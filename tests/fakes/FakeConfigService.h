#pragma once

#include "FakeHttpServer.h"

#include <QHash>

// The configuration service: GET "/api/v01/config-app/<id>/" with "Authorization:
// Api-Key <key>" answers the build configuration set for that id; a wrong key gets 401,
// an unknown id 404.
class FakeConfigService
{
public:
    explicit FakeConfigService(FakeHttpServer &server,
                               const QString &prefix = QStringLiteral("/config"),
                               const QString &apiKey = QStringLiteral("test.key"));

    QUrl baseUrl() const { return m_server.url(m_prefix); }
    // The whole address of one configuration, as the debug screen's "Url" field takes it.
    QUrl configUrl(const QString &id) const;
    QString authorization() const { return QStringLiteral("Api-Key ") + m_apiKey; }

    void setConfig(const QString &id, const QJsonObject &config);
    int configRequests() const;

private:
    FakeReply answer(const FakeRequest &request);

    FakeHttpServer &m_server;
    QString m_prefix;
    QString m_apiKey;
    QHash<QString, QJsonObject> m_configs;
};
