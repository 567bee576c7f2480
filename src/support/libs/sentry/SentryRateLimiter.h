#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// What the server told us about sending less: a 429 with Retry-After limits everything;
// X-Sentry-Rate-Limits ("seconds:cat1;cat2:scope, ...", no categories = all) limits per
// category and takes precedence over Retry-After. Times are microseconds on the monotonic
// clock (UtilsClock::steadyMicros), so a wall-clock jump neither blocks reports for hours
// nor lifts a limit early; only an HTTP date needs the wall clock, to turn it into a wait.
class SentryRateLimiter
{
public:
    static constexpr qint64 kDefaultRetryAfterSeconds = 60;

    // Reads the limits of one response. Limits only ever extend.
    // wallNowMicros: the wall clock at nowMicros (default: the same clock).
    void update(int statusCode, const QByteArray &retryAfter, const QByteArray &rateLimits,
                qint64 nowMicros, std::optional<qint64> wallNowMicros = std::nullopt);
    bool isLimited(const QString &category, qint64 nowMicros) const;
    // 0 when the category is free.
    qint64 limitedUntil(const QString &category) const;
    void clear();

    // "120" or an HTTP date; nullopt when it is neither.
    static std::optional<qint64> parseRetryAfterMicros(const QByteArray &value, qint64 nowMicros,
                                                       std::optional<qint64> wallNowMicros
                                                       = std::nullopt);

private:
    void limit(const QString &category, qint64 untilMicros);

    qint64 m_allUntil = 0;
    QHash<QString, qint64> m_until;
};
