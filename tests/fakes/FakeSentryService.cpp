/*
 * Answers both ingestion paths with a fresh id and leaves the recording of bodies to the server.
 */
#include "FakeSentryService.h"

#include <QUuid>

FakeSentryService::FakeSentryService(FakeHttpServer &server, const QString &prefix)
    : m_server(server)
    , m_prefix(prefix)
{
    // Captures nothing, so both routes can share it and neither depends on this object's lifetime.
    auto answer = [](const FakeRequest &) {
        return FakeReply::json(
            QJsonObject { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::Id128) } });
    };
    m_server.on("POST", m_prefix + QStringLiteral("/api/1/envelope/"), answer);
    m_server.on("POST", m_prefix + QStringLiteral("/api/1/store/"), answer);
}

QString FakeSentryService::dsn() const
{
    // Call after the server has started; before that the port is 0.
    return QStringLiteral("http://public@127.0.0.1:") + QString::number(m_server.port()) + m_prefix
        + QStringLiteral("/1");
}
