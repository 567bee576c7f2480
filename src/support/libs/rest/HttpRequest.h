#pragma once

#include "HttpHeaders.h"

#include <QByteArray>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <optional>

// One outgoing HTTP request as the interceptors see it: they may change any part of it
// before it leaves. A prepared request can be sent again as it is (token refresh).
class HttpRequest
{
public:
    // Per-request extras understood by the interceptors.
    static inline const QString kExtraNotAuth = QStringLiteral("not_auth");
    static inline const QString kExtraPublic = QStringLiteral("public");
    static inline const QString kExtraIgnoreTokenError = QStringLiteral("ignoreTokenError");
    // Marks a request whose request and response bodies carry credentials (the token
    // request): no log line and no error report ever contains them.
    static inline const QString kExtraSecretBodies = QStringLiteral("secretBodies");
    // Set by the token refresh on a request whose 401 it passes on because the authentication
    // service could not be heard (5xx, time-out, no answer): that 401 says nothing about the
    // credentials, so they are kept.
    static inline const QString kExtraAuthUnavailable = QStringLiteral("authUnavailable");

    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    QVariantMap extras;
    std::chrono::milliseconds connectTimeout { 30000 };
    std::chrono::milliseconds sendTimeout { 30000 };
    std::chrono::milliseconds receiveTimeout { 30000 };
    // The phase time-outs restart on every chunk, so a slow drip would never end: the whole
    // exchange has this long (0: no limit).
    std::chrono::milliseconds totalTimeout { 120000 };
    // A longer response is cut off and fails; an error status's body is kept up to
    // kMaxErrorBodyBytes.
    qint64 maxResponseBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;

    bool hasExtra(const QString &key) const { return extras.contains(key); }
    bool isExtraTrue(const QString &key) const;
    bool hasSecretBodies() const { return isExtraTrue(kExtraSecretBodies); }

    QString urlText() const { return url.toString(QUrl::FullyEncoded); }
    // "GET http://host/path"
    QString methodAndUrl() const;
    // The body for a log line: its text (credentials and personal data masked), "null" when
    // there is none, "" when it is secret.
    QString bodyLogText() const;
};
