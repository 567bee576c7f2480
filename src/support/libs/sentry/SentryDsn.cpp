#include "SentryDsn.h"

std::optional<SentryDsn> SentryDsn::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.userName().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;

    // The last path segment is the project; anything before it is a prefix of a proxied
    // installation ("https://key@host/sentry/42").
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return std::nullopt;
    for (const QChar c : project) {
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    }

    SentryDsn dsn;
    dsn.m_text = trimmed;
    dsn.m_scheme = scheme;
    dsn.m_publicKey = url.userName();
    dsn.m_secretKey = url.password();
    dsn.m_host = url.host();
    dsn.m_port = url.port(-1);
    dsn.m_pathPrefix = path.left(slash);
    dsn.m_projectId = project;
    return dsn;
}

QUrl SentryDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(m_pathPrefix + QStringLiteral("/api/") + m_projectId
                + QStringLiteral("/envelope/"));
    return url;
}

QByteArray SentryDsn::authHeader(const QString &clientName) const
{
    QByteArray value = "Sentry sentry_version=7, sentry_client=" + clientName.toUtf8()
        + ", sentry_key=" + m_publicKey.toUtf8();
    if (!m_secretKey.isEmpty())
        value += ", sentry_secret=" + m_secretKey.toUtf8();
    return value;
}

QString SentryDsn::redacted() const
{
    QString text = m_scheme + QStringLiteral("://***@") + m_host;
    if (m_port >= 0)
        text += QLatin1Char(':') + QString::number(m_port);
    return text + m_pathPrefix + QLatin1Char('/') + m_projectId;
}
