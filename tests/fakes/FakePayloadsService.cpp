/*
 * Looks up payloads by the code at the end of the request path, behind an optional token check.
 * The route captures this object, which must outlive the server's use of it; codes and checks may
 * change between requests.
 */
#include "FakePayloadsService.h"

namespace {
const QString kPayloadPath = QStringLiteral("/api/v1/payload/");
}

FakePayloadsService::FakePayloadsService(FakeHttpServer &server, const QString &prefix)
    : m_server(server)
    , m_prefix(prefix)
{
    m_server.on("GET", m_prefix + kPayloadPath + QLatin1Char('*'),
                [this](const FakeRequest &request) { return answer(request); });
}

QString FakePayloadsService::payloadPath(const QString &code) const
{
    return m_prefix + kPayloadPath + code;
}

void FakePayloadsService::addCode(const QString &code, const QJsonObject &rootPayload)
{
    m_payloads.insert(code, rootPayload);
}

FakeReply FakePayloadsService::answer(const FakeRequest &request)
{
    // A missing bearer header reaches the check as an empty string.
    if (m_tokenCheck && !m_tokenCheck(request.bearerToken()))
        return FakeReply::json(
            QJsonObject { { QStringLiteral("detail"), QStringLiteral("Unauthorized") } }, 401);
    // The rest of the path is the code, unchanged: a trailing slash would be part of it and lead
    // to 404.
    const QString code = request.path.mid(m_prefix.size() + kPayloadPath.size());
    const auto found = m_payloads.constFind(code);
    if (found == m_payloads.constEnd())
        return FakeReply::json(
            QJsonObject { { QStringLiteral("detail"), QStringLiteral("Not found") } }, 404);
    return FakeReply::json(*found);
}

void FakePayloadsService::setAcceptedToken(const QString &token)
{
    // Shares one slot with setTokenCheck, so the later call replaces the earlier.
    if (token.isEmpty())
        m_tokenCheck = {};
    else
        m_tokenCheck = [token](const QString &t) {
            return t == token;
        };
}
