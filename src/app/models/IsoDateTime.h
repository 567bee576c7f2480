#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

// A date-time as ISO 8601 text carries it, to the microsecond: local wall time when the text
// has no zone, an absolute (UTC) instant when it has "Z" or an offset. QDateTime stops at
// milliseconds, which is too coarse to order messages stamped within the same millisecond.
class IsoDateTime
{
public:
    // The latest time a parsed text gives (about the year 97000): later ones are clamped to
    // it, and far more than any message's age stays to add before 64 bits overflow.
    static constexpr qint64 kMaxMicros = 3'000'000'000'000'000'000;

    IsoDateTime() = default;
    static IsoDateTime fromMicros(qint64 microsSinceEpoch, bool utc = false);

    // Date ("2024-05-01" or "20240501"), optionally a time after "T", "t" or a blank
    // ("10:00", "10:00:00", "10:00:00.123456", "100000,5"), optionally a zone after the time
    // ("Z", "+03:00", "-0330", "+03"). Fraction digits past the sixth are cut off. An offset
    // makes the value UTC. Nothing when the text is not such a date, names no real day or time, or
    // has a year before 1.
    static std::optional<IsoDateTime> parse(QStringView text);

    qint64 microsSinceEpoch() const { return m_micros; }
    bool isUtc() const { return m_utc; }
    QDateTime toDateTime() const; // to the millisecond

    // "2024-05-01T10:00:00.123" (plus "456" when there are microseconds), "Z" when UTC.
    QString toIso8601() const;
    // The same with a blank in place of the "T": "2024-05-01 10:00:00.123Z".
    QString toString() const;

    IsoDateTime addMicros(qint64 micros) const { return fromMicros(m_micros + micros, m_utc); }

    // Date-times compare as instants, whatever zone they were written in.
    bool operator==(const IsoDateTime &other) const { return m_micros == other.m_micros; }
    std::strong_ordering operator<=>(const IsoDateTime &other) const
    {
        return m_micros <=> other.m_micros;
    }

private:
    QString format(QChar separator) const;

    qint64 m_micros = 0;
    bool m_utc = false;
};
