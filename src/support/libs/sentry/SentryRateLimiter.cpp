#include "SentryRateLimiter.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

std::optional<qint64> SentryRateLimiter::parseRetryAfterMicros(const QByteArray &value,
                                                               qint64 nowMicros,
                                                               std::optional<qint64> wallNowMicros)
{
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double seconds = trimmed.toDouble(&ok);
    if (ok && std::isfinite(seconds) && seconds >= 0)
        return nowMicros + static_cast<qint64>(std::ceil(seconds * 1000000.0));
    // "Wed, 21 Oct 2015 07:28:00 GMT"
    const QDateTime date = QLocale::c().toDateTime(
        QString::fromLatin1(trimmed), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!date.isValid())
        return std::nullopt;
    QDateTime utc = date;
    utc.setTimeSpec(Qt::UTC);
    const qint64 wallNow = wallNowMicros.value_or(nowMicros);
    return nowMicros + std::max<qint64>(0, utc.toMSecsSinceEpoch() * 1000 - wallNow);
}

void SentryRateLimiter::update(int statusCode, const QByteArray &retryAfter,
                               const QByteArray &rateLimits, qint64 nowMicros,
                               std::optional<qint64> wallNowMicros)
{
    if (!rateLimits.trimmed().isEmpty()) {
        for (const QByteArray &entry : rateLimits.split(',')) {
            const QList<QByteArray> fields = entry.trimmed().split(':');
            bool ok = false;
            const double seconds = fields.value(0).trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds < 0)
                continue;
            const qint64 until = nowMicros + static_cast<qint64>(std::ceil(seconds * 1000000.0));
            const QByteArray categories = fields.value(1).trimmed();
            if (categories.isEmpty()) {
                limit(QString(), until);
                continue;
            }
            for (const QByteArray &category : categories.split(';')) {
                const QByteArray name = category.trimmed();
                if (!name.isEmpty())
                    limit(QString::fromLatin1(name).toLower(), until);
            }
        }
        return;
    }
    if (statusCode == 429) {
        const qint64 until = parseRetryAfterMicros(retryAfter, nowMicros, wallNowMicros)
                                 .value_or(nowMicros + kDefaultRetryAfterSeconds * 1000000);
        limit(QString(), until);
    }
}

void SentryRateLimiter::limit(const QString &category, qint64 untilMicros)
{
    if (category.isEmpty()) {
        m_allUntil = std::max(m_allUntil, untilMicros);
        return;
    }
    qint64 &until = m_until[category];
    until = std::max(until, untilMicros);
}

bool SentryRateLimiter::isLimited(const QString &category, qint64 nowMicros) const
{
    return limitedUntil(category) > nowMicros;
}

qint64 SentryRateLimiter::limitedUntil(const QString &category) const
{
    return std::max(m_allUntil, m_until.value(category.toLower(), 0));
}

void SentryRateLimiter::clear()
{
    m_allUntil = 0;
    m_until.clear();
}
