#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where error reports go, read from a DSN
// "scheme://publickey[:secret]@host[:port][/prefix]/project". The keys are credentials: nothing
// here writes them anywhere but the auth header and the envelope header sent to that same server;
// redacted() is the form for log lines.
class SentryDsn
{
public:
    static std::optional<SentryDsn> parse(const QString &text);

    const QString &scheme() const { return m_scheme; }
    const QString &publicKey() const { return m_publicKey; }
    const QString &secretKey() const { return m_secretKey; }
    const QString &host() const { return m_host; }
    int port() const { return m_port; } // -1 when the DSN names none
    const QString &pathPrefix() const { return m_pathPrefix; } // "" or "/a/b"
    const QString &projectId() const { return m_projectId; }

    // <scheme>://host[:port]<prefix>/api/<project>/envelope/
    QUrl envelopeUrl() const;
    // Value of the X-Sentry-Auth header.
    QByteArray authHeader(const QString &clientName) const;
    // The DSN as given, for the envelope header.
    const QString &text() const { return m_text; }
    // The DSN with its keys masked, safe to log.
    QString redacted() const;

private:
    QString m_text;
    QString m_scheme;
    QString m_publicKey;
    QString m_secretKey;
    QString m_host;
    int m_port = -1;
    QString m_pathPrefix;
    QString m_projectId;
};
