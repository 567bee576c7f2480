/*
 * Serves stored configurations through one wildcard route on the shared server. The route is
 * registered at construction and captures this object, so the object must stay alive while the
 * server can still receive requests. Lookup happens per request, so setConfig takes effect at
 * once, also between two requests.
 */
#include "FakeConfigService.h"

namespace {
const QString kConfigPath = QStringLiteral("/api/v01/config-app/");
}

FakeConfigService::FakeConfigService(FakeHttpServer &server, const QString &prefix,
                                     const QString &apiKey)
    : m_server(server)
    , m_prefix(prefix)
    , m_apiKey(apiKey)
{
    m_server.on("GET", m_prefix + kConfigPath + QLatin1Char('*'),
                [this](const FakeRequest &request) { return answer(request); });
}

QUrl FakeConfigService::configUrl(const QString &id) const
{
    return m_server.url(m_prefix + kConfigPath + id + QLatin1Char('/'));
}

void FakeConfigService::setConfig(const QString &id, const QJsonObject &config)
{
    m_configs.insert(id, config);
}

int FakeConfigService::configRequests() const
{
    return m_server.count("GET", m_prefix + kConfigPath + QLatin1Char('*'));
}

FakeReply FakeConfigService::answer(const FakeRequest &request)
{
    // The key is checked before the id, so a wrong key gets 401 even for an unknown id.
    if (QString::fromUtf8(request.header("Authorization")) != authorization())
        return FakeReply::json(
            QJsonObject { { QStringLiteral("detail"), QStringLiteral("Invalid API key") } }, 401);
    // "/config/api/v01/config-app/42/" loses its first 7 + 20 characters, then the slash, leaving
    // "42".
    QString id = request.path.mid(m_prefix.size() + kConfigPath.size());
    if (id.endsWith(QLatin1Char('/')))
        id.chop(1);
    const auto found = m_configs.constFind(id);
    if (found == m_configs.constEnd())
        return FakeReply::json(
            QJsonObject { { QStringLiteral("detail"), QStringLiteral("Not found") } }, 404);
    return FakeReply::json(*found);
}
