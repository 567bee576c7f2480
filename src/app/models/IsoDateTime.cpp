#include "IsoDateTime.h"

#include <QDate>
#include <QTime>
#include <chrono>
#include <limits>

namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --q;
    return q;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads exactly `count` digits at `pos`.
bool digits(QStringView text, qsizetype &pos, int count, int &out)
{
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!isDigit(c))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    pos += count;
    out = value;
    return true;
}

bool skip(QStringView text, qsizetype &pos, char c)
{
    if (pos < text.size() && text[pos] == QLatin1Char(c)) {
        ++pos;
        return true;
    }
    return false;
}

QString padded(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Local wall time to milliseconds since the epoch, as QDateTime with Qt::LocalTime gives it.
// That conversion asks the C library about the zone each time (a lock and a look at the zone
// file, several microseconds, more while other threads do the same); every broker message
// carries such a time. Within one local minute without a zone change the mapping only shifts,
// so the shift found for a minute serves the rest of it, for a second at most (the zone
// setting may change).
qint64 localToUtcMs(QDate date, QTime time)
{
    constexpr qint64 kMsPerMinute = 60'000;
    constexpr qint64 kReuseMicros = 1'000'000;
    constexpr qint64 kUnixEpochJulianDay = 2'440'588;
    if (date.year() < 1970 || date.year() > 9999)
        return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    const qint64 wallMs
        = (date.toJulianDay() - kUnixEpochJulianDay) * 86'400'000 + time.msecsSinceStartOfDay();
    const qint64 minute = floorDiv(wallMs, kMsPerMinute);
    struct Shift
    {
        qint64 minute = std::numeric_limits<qint64>::min();
        qint64 wallMinusUtcMs = 0;
        qint64 foundSteadyMicros = 0;
    };
    thread_local Shift shift;
    // The real steady clock, not the program's replaceable one: this is about the zone file.
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (shift.minute != minute || now - shift.foundSteadyMicros > kReuseMicros) {
        const QTime first(time.hour(), time.minute(), 0, 0);
        const QTime last(time.hour(), time.minute(), 59, 999);
        const qint64 firstUtc = QDateTime(date, first, Qt::LocalTime).toMSecsSinceEpoch();
        const qint64 lastUtc = QDateTime(date, last, Qt::LocalTime).toMSecsSinceEpoch();
        // A zone change inside the minute (or a minute that does not exist): no shift.
        if (lastUtc - firstUtc != kMsPerMinute - 1) {
            shift = Shift();
            return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
        }
        shift.minute = minute;
        shift.wallMinusUtcMs = minute * kMsPerMinute - firstUtc;
        shift.foundSteadyMicros = now;
    }
    return wallMs - shift.wallMinusUtcMs;
}

} // namespace

IsoDateTime IsoDateTime::fromMicros(qint64 microsSinceEpoch, bool utc)
{
    IsoDateTime value;
    value.m_micros = microsSinceEpoch;
    value.m_utc = utc;
    return value;
}

std::optional<IsoDateTime> IsoDateTime::parse(QStringView text)
{
    qsizetype pos = 0;
    bool negativeYear = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negativeYear = text[pos] == QLatin1Char('-');
        ++pos;
    }
    // Four to six year digits, as far as they go before the month.
    qsizetype yearDigits = 0;
    while (pos + yearDigits < text.size() && isDigit(text[pos + yearDigits]))
        ++yearDigits;
    // Without separators ("20240501") the month and day follow the year directly.
    const bool compactDate = yearDigits > 6;
    if (compactDate)
        yearDigits -= 4;
    if (yearDigits < 4 || yearDigits > 6)
        return std::nullopt;
    int year = 0;
    if (!digits(text, pos, int(yearDigits), year))
        return std::nullopt;
    // Years before 1 are left out: Qt has no year 0, so ISO's proleptic years would shift.
    if (negativeYear || year < 1)
        return std::nullopt;
    int month = 0;
    int day = 0;
    const bool dateDash = !compactDate && skip(text, pos, '-');
    if (!digits(text, pos, 2, month))
        return std::nullopt;
    if (dateDash && !skip(text, pos, '-'))
        return std::nullopt;
    if (!digits(text, pos, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 micros = 0;
    std::optional<int> offsetSeconds;
    if (pos < text.size()) {
        const QChar sep = text[pos];
        if (sep != QLatin1Char('T') && sep != QLatin1Char('t') && sep != QLatin1Char(' '))
            return std::nullopt;
        ++pos;
        if (!digits(text, pos, 2, hour))
            return std::nullopt;
        const qsizetype beforeMinute = pos;
        const bool colon = skip(text, pos, ':');
        if (digits(text, pos, 2, minute)) {
            const qsizetype beforeSecond = pos;
            if (colon ? skip(text, pos, ':') : true) {
                if (digits(text, pos, 2, second)) {
                    if (skip(text, pos, '.') || skip(text, pos, ',')) {
                        int count = 0;
                        while (pos < text.size() && isDigit(text[pos])) {
                            if (count < 6)
                                micros = micros * 10 + (text[pos].unicode() - '0');
                            ++count;
                            ++pos;
                        }
                        if (count == 0)
                            return std::nullopt;
                        for (int i = count; i < 6; ++i)
                            micros *= 10;
                    }
                } else {
                    pos = beforeSecond;
                }
            }
        } else {
            pos = beforeMinute;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;

        if (pos < text.size()) {
            skip(text, pos, ' ');
            if (skip(text, pos, 'Z') || skip(text, pos, 'z')) {
                offsetSeconds = 0;
            } else if (pos < text.size()
                       && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
                const int sign = text[pos] == QLatin1Char('-') ? -1 : 1;
                ++pos;
                int offsetHours = 0;
                int offsetMinutes = 0;
                if (!digits(text, pos, 2, offsetHours))
                    return std::nullopt;
                if (pos < text.size()) {
                    skip(text, pos, ':');
                    if (!digits(text, pos, 2, offsetMinutes))
                        return std::nullopt;
                }
                if (offsetHours > 23 || offsetMinutes > 59)
                    return std::nullopt;
                offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
            } else {
                return std::nullopt;
            }
        }
    }
    if (pos != text.size())
        return std::nullopt;

    const QTime time(hour, minute, second, int(micros / 1000));
    const qint64 subMillis = micros % 1000;
    // Six year digits reach past what microseconds in 64 bits hold: such a time is clamped.
    const auto clamped = [subMillis](qint64 ms) {
        constexpr qint64 limit = kMaxMicros / 1000;
        return ms >= limit ? kMaxMicros : ms * 1000 + subMillis;
    };
    if (offsetSeconds) {
        const QDateTime utc(date, time, Qt::UTC);
        const qint64 ms = utc.toMSecsSinceEpoch() - qint64(*offsetSeconds) * 1000;
        return fromMicros(clamped(ms), true);
    }
    return fromMicros(clamped(localToUtcMs(date, time)), false);
}

QDateTime IsoDateTime::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, 1000),
                                          m_utc ? Qt::UTC : Qt::LocalTime);
}

QString IsoDateTime::toIso8601() const
{
    return format(QLatin1Char('T'));
}

QString IsoDateTime::toString() const
{
    return format(QLatin1Char(' '));
}

QString IsoDateTime::format(QChar separator) const
{
    const qint64 ms = floorDiv(m_micros, 1000);
    const qint64 subMillis = m_micros - ms * 1000;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, m_utc ? Qt::UTC : Qt::LocalTime);
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString text;
    text.reserve(32);
    const int year = date.year();
    if (year >= 0 && year <= 9999)
        text += padded(year, 4);
    else
        text += (year < 0 ? QLatin1Char('-') : QLatin1Char('+')) + padded(qAbs(year), 6);
    text += QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-') + padded(date.day(), 2);
    text += separator;
    text += padded(time.hour(), 2) + QLatin1Char(':') + padded(time.minute(), 2) + QLatin1Char(':')
        + padded(time.second(), 2) + QLatin1Char('.') + padded(time.msec(), 3);
    if (subMillis != 0)
        text += padded(subMillis, 3);
    if (m_utc)
        text += QLatin1Char('Z');
    return text;
}
