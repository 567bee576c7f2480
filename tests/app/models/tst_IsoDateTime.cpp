/*
 * Holds the date-time reader to the instants that QDateTime gives for the same wall times. Tables
 * of texts go through IsoDateTime::parse and are compared in microseconds since 1970, along with a
 * flag telling whether the text named a zone; other tests go back from microseconds to text. Texts
 * without a zone depend on the zone of the process, so their expected values are worked out in
 * that same zone. The last test switches the TZ variable for the whole process and has to put it
 * back before it ends.
 */
#include "IsoDateTime.h"
#include "TestMain.h"

#include <QScopeGuard>
#include <QTest>
#include <ctime>

namespace {

// `micros` is the whole fraction of the second, not just what is below a millisecond. Before 1970
// it is still added forwards: 23:59:59 on 1969-12-31 is -1000000, and 500001 on top gives -499999.
qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, qint64 micros = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch() * 1000 + micros;
}

// Uses the zone in force when it is called, so the expected value moves with the machine's zone
// just as the parsed one does.
qint64 localMicros(int y, int mo, int d, int h, int mi, int s, qint64 micros = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000
        + micros;
}

} // namespace

// The instant and the UTC flag are checked separately: the flag decides how a value is written,
// while comparisons look at the instant.
class TestIsoDateTime : public QObject
{
    Q_OBJECT

private slots:
    void parseValid_data();
    void parseValid();
    void parseInvalid_data();
    void parseInvalid();
    void textForms_data();
    void textForms();
    void comparesAsInstants();
    void roundTripKeepsMicroseconds();
    void localTimeAcrossZoneChanges_data();
    void localTimeAcrossZoneChanges();
};

// The `utc` column is true for every text that names a zone, also for offsets such as +03:00, and
// false for those read as local time.
void TestIsoDateTime::parseValid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<bool>("utc");

    QTest::newRow("Z") << "2024-05-01T10:00:00Z" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    QTest::newRow("lower-case z and t")
        << "2024-05-01t10:00:00z" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    QTest::newRow("milliseconds") << "2024-05-01T10:00:00.123Z"
                                  << utcMicros(2024, 5, 1, 10, 0, 0, 123000) << true;
    QTest::newRow("microseconds") << "2024-05-01T10:00:00.123456Z"
                                  << utcMicros(2024, 5, 1, 10, 0, 0, 123456) << true;
    // Digits past the sixth are dropped, not rounded: .123456789 gives 123456, where rounding
    // would give 123457.
    QTest::newRow("nanoseconds cut")
        << "2024-05-01T10:00:00.123456789Z" << utcMicros(2024, 5, 1, 10, 0, 0, 123456) << true;
    // The digits count by their place after the point, so .5 is 500000 microseconds and not 5.
    QTest::newRow("one fraction digit")
        << "2024-05-01T10:00:00.5Z" << utcMicros(2024, 5, 1, 10, 0, 0, 500000) << true;
    QTest::newRow("comma fraction")
        << "2024-05-01T10:00:00,25Z" << utcMicros(2024, 5, 1, 10, 0, 0, 250000) << true;
    QTest::newRow("offset +03:00")
        << "2024-05-01T13:00:00+03:00" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    // An offset is subtracted to reach UTC: 06:30 minus -03:30 is 10:00. It may be written without
    // a colon, or with the hours alone as in the next row.
    QTest::newRow("offset -0330") << "2024-05-01T06:30:00-0330" << utcMicros(2024, 5, 1, 10, 0, 0)
                                  << true;
    QTest::newRow("offset hours only")
        << "2024-05-01T12:00:00+02" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    // 01:00 minus five hours is 20:00 of the day before, which here also steps back into April.
    QTest::newRow("offset across midnight")
        << "2024-05-01T01:00:00+05:00" << utcMicros(2024, 4, 30, 20, 0, 0) << true;
    QTest::newRow("blank separator")
        << "2024-05-01 10:00:00Z" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    QTest::newRow("blank before zone")
        << "2024-05-01 10:00:00 Z" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    QTest::newRow("compact") << "20240501T100000Z" << utcMicros(2024, 5, 1, 10, 0, 0) << true;
    QTest::newRow("minutes only") << "2024-05-01T10:30Z" << utcMicros(2024, 5, 1, 10, 30, 0)
                                  << true;
    QTest::newRow("local") << "2024-05-01T10:00:00" << localMicros(2024, 5, 1, 10, 0, 0) << false;
    QTest::newRow("local microseconds")
        << "2024-05-01T10:00:00.000001" << localMicros(2024, 5, 1, 10, 0, 0, 1) << false;
    QTest::newRow("date only is local midnight")
        << "2024-05-01" << localMicros(2024, 5, 1, 0, 0, 0) << false;
    QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << utcMicros(2024, 2, 29, 0, 0, 0) << true;
}

void TestIsoDateTime::parseValid()
{
    QFETCH(QString, text);
    QFETCH(qint64, micros);
    QFETCH(bool, utc);

    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->microsSinceEpoch(), micros);
    QCOMPARE(parsed->isUtc(), utc);
    // Plain division is enough because these rows all lie after 1970; for a negative count it
    // would round towards zero, -499999 giving -499 and not -500.
    QCOMPARE(parsed->toDateTime().toMSecsSinceEpoch(), micros / 1000);
}

// A refusal is an empty optional. Many rows differ from an accepted text in one detail only, so
// each pins down a single rule.
void TestIsoDateTime::parseInvalid_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday";
    QTest::newRow("number text") << "12345";
    QTest::newRow("month 13") << "2024-13-01T00:00:00Z";
    QTest::newRow("30 February") << "2024-02-30T00:00:00Z";
    QTest::newRow("29 February of a common year") << "2023-02-29";
    QTest::newRow("hour 25") << "2024-05-01T25:00:00Z";
    QTest::newRow("minute 60") << "2024-05-01T10:60:00Z";
    // Seconds end at 59, so a leap second is refused rather than carried into the next minute.
    QTest::newRow("second 60") << "2024-05-01T10:00:60Z";
    QTest::newRow("missing day") << "2024-05";
    // The date has both dashes or neither: 2024-05-01 and 20240501 are read, a mix is not.
    QTest::newRow("mixed separators") << "2024-0501";
    QTest::newRow("trailing garbage") << "2024-05-01T10:00:00Zx";
    // A blank may stand before a zone, as in "10:00:00 Z", but not at the end with nothing after
    // it.
    QTest::newRow("trailing blank") << "2024-05-01T10:00:00 ";
    QTest::newRow("leading blank") << " 2024-05-01T10:00:00";
    QTest::newRow("unknown zone") << "2024-05-01T10:00:00 MSK";
    // The hours of an offset need two digits; +02 is accepted above.
    QTest::newRow("bad offset") << "2024-05-01T10:00:00+3";
    QTest::newRow("offset hour 24") << "2024-05-01T10:00:00+24:00";
    QTest::newRow("empty fraction") << "2024-05-01T10:00:00.Z";
    QTest::newRow("zone without time") << "2024-05-01Z";
    QTest::newRow("three year digits") << "202-05-01";
    QTest::newRow("year zero") << "0000-01-01";
    QTest::newRow("negative year") << "-2024-05-01";
    QTest::newRow("hour only with separator") << "2024-05-01T";
    // These are Arabic-Indic digits, which Unicode counts as decimal digits, so a check that asks
    // Unicode instead of comparing with '0' to '9' would let them in.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("٢٠٢٤-05-01");
}

void TestIsoDateTime::parseInvalid()
{
    QFETCH(QString, text);
    QVERIFY(!IsoDateTime::parse(text));
}

// The fraction has three digits when the microseconds are a multiple of 1000 and six otherwise: 0
// is written .000, 999000 is .999 and 7 is .000007. Z is added only to UTC values.
void TestIsoDateTime::textForms_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTC whole second")
        << utcMicros(2024, 5, 1, 10, 0, 0) << true << "2024-05-01T10:00:00.000Z"
        << "2024-05-01 10:00:00.000Z";
    QTest::newRow("UTC microseconds")
        << utcMicros(2024, 5, 1, 10, 0, 0, 123456) << true << "2024-05-01T10:00:00.123456Z"
        << "2024-05-01 10:00:00.123456Z";
    QTest::newRow("UTC sub-millisecond only")
        << utcMicros(2024, 5, 1, 10, 0, 0, 7) << true << "2024-05-01T10:00:00.000007Z"
        << "2024-05-01 10:00:00.000007Z";
    QTest::newRow("local milliseconds")
        << localMicros(2024, 12, 31, 23, 59, 59, 999000) << false << "2024-12-31T23:59:59.999"
        << "2024-12-31 23:59:59.999";
    // The count is negative here, -499999, so the second has to be rounded down to -1 to leave the
    // fraction 500001; rounding towards zero would give a wrong second and a negative fraction.
    QTest::newRow("before 1970") << utcMicros(1969, 12, 31, 23, 59, 59, 500001) << true
                                 << "1969-12-31T23:59:59.500001Z"
                                 << "1969-12-31 23:59:59.500001Z";
}

void TestIsoDateTime::textForms()
{
    QFETCH(qint64, micros);
    QFETCH(bool, utc);
    QFETCH(QString, iso);
    QFETCH(QString, text);

    const IsoDateTime value = IsoDateTime::fromMicros(micros, utc);
    QCOMPARE(value.toIso8601(), iso);
    QCOMPARE(value.toString(), text);
}

void TestIsoDateTime::comparesAsInstants()
{
    const IsoDateTime moscow = *IsoDateTime::parse(u"2024-05-01T13:00:00+03:00");
    const IsoDateTime utc = *IsoDateTime::parse(u"2024-05-01T10:00:00Z");
    QVERIFY(moscow == utc);
    // Equality and order must agree: the two texts differ, but neither instant comes before the
    // other.
    QVERIFY(!(moscow < utc) && !(utc < moscow));

    // One microsecond apart within the same millisecond still orders.
    const IsoDateTime earlier = *IsoDateTime::parse(u"2024-05-01T10:00:00.000100Z");
    const IsoDateTime later = *IsoDateTime::parse(u"2024-05-01T10:00:00.000101Z");
    QVERIFY(earlier < later);
    QVERIFY(later > earlier);
    QVERIFY(earlier != later);
    // Ties the order to the arithmetic: one microsecond added to the earlier value gives exactly
    // the later one.
    QCOMPARE(earlier.addMicros(1), later);

    // A local text is the instant of that wall time here.
    const IsoDateTime local = *IsoDateTime::parse(u"2024-05-01T10:00:00");
    QCOMPARE(local.microsSinceEpoch(), localMicros(2024, 5, 1, 10, 0, 0));
}

void TestIsoDateTime::roundTripKeepsMicroseconds()
{
    // The texts are in the form that toIso8601 writes, since they must come back letter for
    // letter. One without a fraction would return with .000 added.
    const QString texts[] = { QStringLiteral("2024-05-01T10:00:00.123456Z"),
                              QStringLiteral("2024-05-01T10:00:00.123456"),
                              QStringLiteral("2024-05-01T10:00:00.000Z") };
    for (const QString &text : texts) {
        const IsoDateTime value = *IsoDateTime::parse(text);
        QCOMPARE(value.toIso8601(), text);
        const IsoDateTime again = *IsoDateTime::parse(value.toIso8601());
        QCOMPARE(again.microsSinceEpoch(), value.microsSinceEpoch());
        QCOMPARE(again.isUtc(), value.isUtc());
    }
    // An offset is folded into UTC when written.
    QCOMPARE(IsoDateTime::parse(u"2024-05-01T13:00:00.5+03:00")->toIso8601(),
             QStringLiteral("2024-05-01T10:00:00.500Z"));
}

// `from` is a local wall time carried in a UTC QDateTime, so that stepping through it meets no
// jump. A new row should cover minutes that no other row walks, because a shift may be reused
// within a minute.
void TestIsoDateTime::localTimeAcrossZoneChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("from");
    // Each row walks the local wall time across a change of the zone's offset.
    QTest::newRow("Berlin, clocks forward")
        << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 3, 29), QTime(1, 57), Qt::UTC);
    // The clocks go back from 03:00 to 02:00, so the wall times between them occur twice and the
    // reader has to pick the same one of the two as QDateTime.
    QTest::newRow("Berlin, clocks back")
        << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 10, 25), QTime(1, 57), Qt::UTC);
    // The half hour from 01:30 to 02:00 occurs twice, and the walk enters it after three minutes.
    // A shift of less than an hour shows up code that thinks in whole hours.
    QTest::newRow("Lord Howe, half an hour back")
        << QByteArray("Australia/Lord_Howe") << QDateTime(QDate(2026, 4, 5), QTime(1, 27), Qt::UTC);
    // The offset is +05:45, and the walk crosses midnight after three minutes.
    QTest::newRow("Kathmandu, a quarter-hour offset")
        << QByteArray("Asia/Kathmandu") << QDateTime(QDate(2026, 6, 1), QTime(23, 57), Qt::UTC);
}

// A local text is the instant QDateTime gives that wall time in the zone in force, minute by
// minute and within each minute, also where the zone changes its offset (the conversion
// reuses a minute's shift for the rest of the minute).
void TestIsoDateTime::localTimeAcrossZoneChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, from);

    const QByteArray before = qgetenv("TZ");
    // An unset variable and an empty one both read as an empty array, so this flag is needed to
    // restore the right one of the two.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // Makes the C library take up the new TZ at once; setting the variable alone need not change
    // the zone it works with.
    tzset();
    // The checks below return from the function when they fail, so the zone is put back by a guard
    // and not by lines at the end, which a failure would skip.
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    });
    // Each row's minutes are its own (no other test reads them), so no shift found in
    // another zone is reused here.
    int checked = 0;
    // Wall times every 7.25 s over 4 hours, read as written (without a zone).
    for (qint64 ms = 0; ms < 4 * 3600 * 1000; ms += 7250) {
        // `from` is in UTC, so this adds plain time and also yields wall times the zone skips,
        // such as 02:30 on the Berlin spring day.
        const QDateTime wall = from.addMSecs(ms);
        const QString text = wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const std::optional<IsoDateTime> read = IsoDateTime::parse(text);
        QVERIFY2(read, qPrintable(text));
        const qint64 expected
            = QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
        if (read->microsSinceEpoch() != expected)
            QFAIL(qPrintable(text + QStringLiteral(": ") + QString::number(read->microsSinceEpoch())
                             + QStringLiteral(" instead of ") + QString::number(expected)));
        ++checked;
    }
    // Four hours in steps of 7.25 s are 1987 texts: 14400000 / 7250 is 1986.2, and the start
    // counts too.
    QVERIFY(checked > 1900);
}

GS_TEST_MAIN(TestIsoDateTime)
#include "tst_IsoDateTime.moc"
