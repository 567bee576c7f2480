/*
 * Drives ServiceConnectionHealth on a hand-set clock and compares its log lines, counters and
 * timer state with expected values. Qt Test surrounds each test function, and each data row, with
 * init() and cleanup(): the first puts a fresh capture behind the logger and ties UtilsClock to
 * m_now, the second takes both down. A case moves m_now, calls the mark methods and asks for a
 * summary; the logged events land in the capture and come back through messages() and summaries().
 * Since dispose() logs a summary of its own, it matters whether a comparison stands before or
 * after it.
 */
#include "Log.h"
#include "LogOutput.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "ServiceConnectionHealth.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "UtilsClock.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Keeps every logged event, also across a registry reset (the in-memory buffer goes with it).
class CaptureOutput : public LogOutput
{
public:
    void output(const OutputEvent &event) override { events.append(event); }
    // Kept in logging order, which the tests rely on when they compare whole lists.
    QList<OutputEvent> events;
};

// Gives local wall time on a fixed day, in microseconds since the epoch. QTime stops at
// milliseconds, so finer parts are added after the scaling: localMicros(10, 0, 2, 123456) is
// 10:00:02.123456. Local time lets the expected summaries spell out the same hours whatever zone
// the machine is in.
qint64 localMicros(int h, int mi, int s, qint64 micros = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000
        + micros;
}

// Microseconds, the unit of m_now and of the latency samples.
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kMinute = 60 * kSecond;

// The caller tag selects the lines logged by logWindowSummary and is cut off before comparing.
// Latency lines carry the same tag, so they turn up in summaries() as well, right after their
// summary.
const QString kPrefix = QStringLiteral("[ServiceConnectionHealth.logWindowSummary] ");

// Starts with the bracket that closes rabbitПодключенСейчас, so a test can write true or false in
// front of it. It ends before the last-time fields, because those survive a window change while
// everything listed here goes back to zero or "-".
const QString kEmptyTail = QStringLiteral(
    "] rabbitПодключения[0] rabbitОтключения[0] rabbitОшибки[0] rabbitСообщения[0] "
    "обновленияКонтекста[0] ошибкиДекодированияRabbit[0] subscribeУспех[0] subscribeОшибки[0] "
    "игнорыПоПричинам[-] subscribeУспехПоИсточнику[-] subscribeОшибкиПоИсточнику[-] ");

} // namespace

// Qt Test finds the cases through the private slots and calls init() and cleanup() by name around
// each of them. Helpers therefore stay outside that section, or they would be run as tests.
class TestServiceConnectionHealth : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyWindow();
    void scriptedWindow();
    void nextWindowStartsAfresh();
    void ignoredReasonsKeepFirstInsertionOrder();
    // A slot ending in _data fills the table for the slot of the same name without the suffix; the
    // order of declaration plays no part in the pairing.
    void windowMinutesRoundDown_data();
    void summaryIntervalFromSetting_data();
    void summaryIntervalFromSetting();
    void windowMinutesRoundDown();
    void eventLogLines();
    void initStartsWindowAndTimer();
    void timerWritesSummaries();
    void disposeWritesFinalSummaryOnce();
    void registryResetWritesFinalSummary();
    void latencyLineFollowsSummary_data();
    void latencyLineFollowsSummary();
    void latencyCountsFromApplyToNextFrame();

private:
    void setNow(qint64 micros) { m_now = micros; }
    QStringList messages(LogLevel level) const;
    QStringList summaries() const;

    // Shared with the logger, and held here too so that the events can still be read after a
    // registry reset.
    std::shared_ptr<CaptureOutput> m_capture;
    // Read by the clock source on each call, so a change takes effect at once; it moves only when
    // a test moves it.
    qint64 m_now = 0;
};

// Gives every case an empty capture, which is why the tests can compare absolute line counts. The
// clock source is in place before a test body constructs the service, so a window opened by the
// constructor starts at exactly 10:00:00.
void TestServiceConnectionHealth::init()
{
    m_capture = std::make_shared<CaptureOutput>();
    setupSupportDI({ m_capture });
    m_now = localMicros(10, 0, 0);
    UtilsClock::setSource([this] { return m_now; });
}

void TestServiceConnectionHealth::cleanup()
{
    // Reset comes first, while the capture and the hand-set clock are still in place for whatever
    // gets disposed here.
    Registry::instance().reset();
    LoggerSetup::resetAdditionalOutputs();
    // The source captured this; dropping it keeps the global clock from calling into a test object
    // that is gone.
    UtilsClock::setSource({});
}

// Picks the messages of exactly one level, in logging order and with the caller tag still in
// front.
QStringList TestServiceConnectionHealth::messages(LogLevel level) const
{
    QStringList list;
    for (const OutputEvent &event : m_capture->events) {
        if (event.level == level)
            list << event.origin->message;
    }
    return list;
}

// Looks only at Info messages and strips the tag. Other Info lines, such as those of init() or
// markContextUpdated(), are left out.
QStringList TestServiceConnectionHealth::summaries() const
{
    QStringList list;
    for (const QString &message : messages(LogLevel::Info)) {
        if (message.startsWith(kPrefix))
            list << message.mid(kPrefix.size());
    }
    return list;
}

void TestServiceConnectionHealth::emptyWindow()
{
    ServiceConnectionHealth health;
    // The constructor opened the window at 10:00, so this makes five full minutes. No init() is
    // needed for a summary asked for by hand.
    setNow(localMicros(10, 5, 0));
    health.logWindowSummary();
    QCOMPARE(summaries(),
             QStringList(QStringLiteral("Сводка состояния подключения окноМинут[5] "
                                        "rabbitПодключенСейчас[false")
                         + kEmptyTail
                         + QStringLiteral(
                             "последнееПодключениеRabbit[null] последнееОтключениеRabbit[null] "
                             "последняяОшибкаRabbit[null] последнееОбновлениеКонтекста[null] "
                             "последнийУспехSubscribe[null] последняяОшибкаSubscribe[null]")));
    health.dispose();
}

// Gives each kind of event its own time, so that a last-time field filled from the wrong event
// would show up in the text.
void TestServiceConnectionHealth::scriptedWindow()
{
    ServiceConnectionHealth health;
    // Every start of listening first stops, so a start counts one disconnection.
    setNow(localMicros(10, 0, 1));
    health.markRabbitDisconnected();
    // The microseconds check the time format: this prints as 10:00:02.123456, while times on a
    // whole millisecond print three digits, as in 10:00:01.000.
    setNow(localMicros(10, 0, 2, 123456));
    health.markRabbitConnected();
    setNow(localMicros(10, 0, 3));
    for (int i = 0; i < 3; ++i)
        health.markRabbitMessageReceived();
    for (int i = 0; i < 3; ++i)
        health.markRabbitIgnored(QStringLiteral("старое_сообщение"));
    health.markRabbitIgnored(QStringLiteral("неподдерживаемый_метод"));
    setNow(localMicros(10, 0, 4, 500000));
    // The creation time passed in differs from the clock on purpose. The summary must show
    // 10:00:04.500, the moment of the call, and not the 10:00:00.250Z of the context.
    health.markContextUpdated(IsoDateTime::parse(u"2024-05-01T10:00:00.250Z"));
    health.markRabbitDecodeError(QStringLiteral("not JSON"));
    setNow(localMicros(10, 0, 5));
    health.markSubscribeSuccess(QStringLiteral("ручной"));
    setNow(localMicros(10, 0, 6));
    health.markSubscribeSuccess(QStringLiteral("таймер"));
    health.markSubscribeSuccess(QStringLiteral("ручной"));
    setNow(localMicros(10, 0, 7));
    health.markSubscribeError(QStringLiteral("FailedSubscribeError"), QStringLiteral("таймер"));
    setNow(localMicros(10, 0, 8));
    // An error counts and leaves its time, but does not end the connection: the summary below
    // still expects rabbitПодключенСейчас[true].
    health.markRabbitError(QStringLiteral("connection reset"));

    QCOMPARE(health.rabbitMessages(), 3);
    QCOMPARE(health.ignoredByReason().value(QStringLiteral("старое_сообщение")), 3);
    QCOMPARE(health.subscribeSuccessBySource().value(QStringLiteral("ручной")), 2);

    // One microsecond short of half an hour, so the window must read 29 minutes and not 30.
    setNow(localMicros(10, 29, 59, 999999));
    health.logWindowSummary();
    QCOMPARE(summaries(),
             QStringList(QStringLiteral(
                 "Сводка состояния подключения окноМинут[29] rabbitПодключенСейчас[true] "
                 "rabbitПодключения[1] rabbitОтключения[1] rabbitОшибки[1] rabbitСообщения[3] "
                 "обновленияКонтекста[1] ошибкиДекодированияRabbit[1] subscribeУспех[3] "
                 "subscribeОшибки[1] "
                 "игнорыПоПричинам[старое_сообщение:3,неподдерживаемый_метод:1] "
                 "subscribeУспехПоИсточнику[ручной:2,таймер:1] "
                 "subscribeОшибкиПоИсточнику[таймер:1] "
                 "последнееПодключениеRabbit[2024-05-01T10:00:02.123456] "
                 "последнееОтключениеRabbit[2024-05-01T10:00:01.000] "
                 "последняяОшибкаRabbit[2024-05-01T10:00:08.000] "
                 "последнееОбновлениеКонтекста[2024-05-01T10:00:04.500] "
                 "последнийУспехSubscribe[2024-05-01T10:00:06.000] "
                 "последняяОшибкаSubscribe[2024-05-01T10:00:07.000]")));
    health.dispose();
}

void TestServiceConnectionHealth::nextWindowStartsAfresh()
{
    ServiceConnectionHealth health;
    setNow(localMicros(10, 1, 0));
    health.markRabbitConnected();
    health.markRabbitMessageReceived();
    health.markRabbitIgnored(QStringLiteral("старое_сообщение"));
    health.markSubscribeSuccess(QStringLiteral("таймер"));
    // Logging the summary closes the window and opens the next one at this same instant, so no
    // time falls between the two.
    setNow(localMicros(10, 30, 0));
    health.logWindowSummary();

    QCOMPARE(health.windowStart().microsSinceEpoch(), localMicros(10, 30, 0));
    QCOMPARE(health.rabbitConnections(), 0);
    QCOMPARE(health.rabbitMessages(), 0);
    QCOMPARE(health.subscribeSuccesses(), 0);
    QVERIFY(health.ignoredByReason().isEmpty());
    QVERIFY(health.subscribeSuccessBySource().isEmpty());
    // Connected is a state and not a count, so it outlives the window even though
    // rabbitConnections() is back at 0.
    QVERIFY(health.rabbitConnectedNow());

    setNow(localMicros(11, 0, 0));
    health.logWindowSummary();
    const QStringList lines = summaries();
    QCOMPARE(lines.size(), 2);
    // Counters and maps start again; the state and the last times carry over.
    QCOMPARE(lines.at(1),
             QStringLiteral("Сводка состояния подключения окноМинут[30] "
                            "rabbitПодключенСейчас[true")
                 + kEmptyTail
                 + QStringLiteral("последнееПодключениеRabbit[2024-05-01T10:01:00.000] "
                                  "последнееОтключениеRabbit[null] последняяОшибкаRabbit[null] "
                                  "последнееОбновлениеКонтекста[null] "
                                  "последнийУспехSubscribe[2024-05-01T10:01:00.000] "
                                  "последняяОшибкаSubscribe[null]"));
    health.dispose();
}

void TestServiceConnectionHealth::ignoredReasonsKeepFirstInsertionOrder()
{
    ServiceConnectionHealth health;
    // Alphabetical order would put "неподдерживаемый" first.
    health.markRabbitIgnored(QStringLiteral("старое_сообщение"));
    health.markRabbitIgnored(QStringLiteral("неподдерживаемый_метод"));
    health.markRabbitIgnored(QStringLiteral("старое_сообщение"));
    health.markRabbitIgnored(QStringLiteral("старое_сообщение"));
    // The same rule for the error sources: sorted by name, таймер would come last instead of
    // first.
    health.markSubscribeError(QStringLiteral("e"), QStringLiteral("таймер"));
    health.markSubscribeError(QStringLiteral("e"), QStringLiteral("исключение_колбэка_таймера"));
    health.markSubscribeError(QStringLiteral("e"), QStringLiteral("ручной"));
    health.logWindowSummary();

    // value(0) yields an empty string when no summary was logged, so the checks below fail with a
    // message instead of indexing an empty list.
    const QString line = summaries().value(0);
    QVERIFY2(line.contains(QStringLiteral(
                 "] игнорыПоПричинам[старое_сообщение:3,неподдерживаемый_метод:1] ")),
             qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral(
                 "] subscribeОшибкиПоИсточнику[таймер:1,исключение_колбэка_таймера:1,ручной:1] ")),
             qPrintable(line));
    QVERIFY(line.contains(QStringLiteral("] subscribeУспехПоИсточнику[-] ")));
    health.dispose();
}

void TestServiceConnectionHealth::windowMinutesRoundDown_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("minutes");

    QTest::newRow("nothing") << qint64(0) << 0;
    QTest::newRow("just under a minute") << kMinute - 1 << 0;
    QTest::newRow("one minute") << kMinute << 1;
    QTest::newRow("thirty minutes") << 30 * kMinute << 30;
    // The 59 seconds left over are dropped: 24 * 60 = 1440 full minutes.
    QTest::newRow("a day") << 24 * 60 * kMinute + 59 * kSecond << 1440;
    // Rounding goes down and not towards zero: one second back is -1/60 of a minute, which becomes
    // -1, where plain integer division would give 0.
    QTest::newRow("clock set back") << -kSecond << -1;
}

// The setting is a whole number of seconds from 1 to 86400, with spaces around it allowed.
// Anything else in the table falls back to the half hour.
void TestServiceConnectionHealth::summaryIntervalFromSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<qint64>("ms");

    const qint64 halfHour = 30 * 60 * 1000;
    QTest::newRow("empty keeps the half hour") << QString() << halfHour;
    QTest::newRow("seconds") << QStringLiteral("2") << qint64(2000);
    QTest::newRow("spaces around") << QStringLiteral(" 90 ") << qint64(90000);
    QTest::newRow("a day") << QStringLiteral("86400") << qint64(86400000);
    // One second past the limit gives the default; the value is not clamped to a day.
    QTest::newRow("over a day") << QStringLiteral("86401") << halfHour;
    QTest::newRow("zero") << QStringLiteral("0") << halfHour;
    QTest::newRow("negative") << QStringLiteral("-5") << halfHour;
    QTest::newRow("fraction") << QStringLiteral("1.5") << halfHour;
    QTest::newRow("text") << QStringLiteral("often") << halfHour;
    // Too large for a 64-bit integer, so the failed conversion has to end in the default as well.
    QTest::newRow("overflowing") << QStringLiteral("99999999999999999999") << halfHour;
}

void TestServiceConnectionHealth::summaryIntervalFromSetting()
{
    QFETCH(QString, setting);
    QFETCH(qint64, ms);
    QCOMPARE(qint64(ServiceConnectionHealth::summaryIntervalFromSetting(setting).count()), ms);
}

void TestServiceConnectionHealth::windowMinutesRoundDown()
{
    QFETCH(qint64, elapsed);
    QFETCH(int, minutes);

    ServiceConnectionHealth health;
    // Moves the clock only after the constructor has taken the window start, so elapsed is exactly
    // the length of the window.
    setNow(m_now + elapsed);
    QVERIFY(health.windowSummary().startsWith(
        QStringLiteral("Сводка состояния подключения окноМинут[%1] ").arg(minutes)));
    health.dispose();
}

// Calls every mark method once or more and compares the complete Error and Info lists, so the
// methods expected to stay silent are checked too: connecting, disconnecting, received and ignored
// messages, and successful subscribes.
void TestServiceConnectionHealth::eventLogLines()
{
    ServiceConnectionHealth health;
    health.markRabbitError(QStringLiteral("socket closed"));
    health.markRabbitDecodeError(QStringLiteral("not JSON"));
    health.markSubscribeError(QStringLiteral("FailedSubscribeError: нет терминала"),
                              QStringLiteral("ручной"));
    // Without a creation time the update is still counted, which makes three updates below against
    // two logged lines.
    health.markContextUpdated(std::nullopt);
    health.markContextUpdated(IsoDateTime::parse(u"2024-05-01T10:00:00.123456Z"));
    health.markContextUpdated(IsoDateTime::parse(u"2024-05-01T10:00:00"));
    health.markRabbitConnected();
    health.markRabbitDisconnected();
    health.markRabbitMessageReceived();
    health.markRabbitIgnored(QStringLiteral("x"));
    health.markSubscribeSuccess(QStringLiteral("таймер"));

    QCOMPARE(messages(LogLevel::Error),
             QStringList({ QStringLiteral("[ServiceConnectionHealth.markRabbitError] "
                                          "Мониторинг подключения: ошибка Rabbit [socket closed]"),
                           QStringLiteral("[ServiceConnectionHealth.markRabbitDecodeError] "
                                          "Мониторинг подключения: ошибка декодирования Rabbit "
                                          "[not JSON]"),
                           QStringLiteral("[ServiceConnectionHealth.markSubscribeError] "
                                          "Мониторинг подключения: ошибка subscribe "
                                          "источник[ручной] ошибка[FailedSubscribeError: нет "
                                          "терминала]") }));
    // Only context updates that carry a creation time are logged, in the default text form.
    QCOMPARE(messages(LogLevel::Info),
             QStringList({ QStringLiteral("[ServiceConnectionHealth.markContextUpdated] "
                                          "Мониторинг подключения: контекст обновлен "
                                          "createdAt[2024-05-01 10:00:00.123456Z]"),
                           QStringLiteral("[ServiceConnectionHealth.markContextUpdated] "
                                          "Мониторинг подключения: контекст обновлен "
                                          "createdAt[2024-05-01 10:00:00.000]") }));
    QCOMPARE(health.contextUpdates(), 3);
    // The clock has not moved since init(), so the last update equals m_now and not one of the
    // creation times passed in.
    QCOMPARE(health.lastContextUpdate()->microsSinceEpoch(), m_now);
    QVERIFY(!health.rabbitConnectedNow());
    health.dispose();
}

void TestServiceConnectionHealth::initStartsWindowAndTimer()
{
    ServiceConnectionHealth health;
    QVERIFY(!health.isSummaryTimerActive());
    setNow(localMicros(10, 10, 0));
    // Marked before init() to show that the later start moves the window to 10:10 and that the
    // mark adds no Info line to the list compared below.
    health.markRabbitConnected();
    health.init();
    QVERIFY(health.isSummaryTimerActive());
    QCOMPARE(health.windowStart().microsSinceEpoch(), localMicros(10, 10, 0));
    // 30 is the built-in period, as no interval was set here.
    QCOMPARE(messages(LogLevel::Info),
             QStringList(QStringLiteral("[ServiceConnectionHealth.init] "
                                        "Мониторинг подключения запущен периодМинут[30]")));
    // A second init replaces the timer rather than adding one.
    health.init();
    QVERIFY(health.isSummaryTimerActive());
    health.dispose();
    QVERIFY(!health.isSummaryTimerActive());
}

void TestServiceConnectionHealth::timerWritesSummaries()
{
    ServiceConnectionHealth health;
    // Set before init(), which starts the timer. The timer runs on real time while m_now stands
    // still, so summaries arrive although the window length stays at 0 minutes.
    health.setSummaryInterval(std::chrono::milliseconds(10));
    health.init();
    health.markRabbitMessageReceived();
    // Waits in the event loop, without which the timer could not fire. The first summary takes the
    // one message with it, so the second must show 0.
    QTRY_VERIFY(summaries().size() >= 2);
    QVERIFY(summaries().at(0).contains(QStringLiteral("] rabbitСообщения[1] ")));
    QVERIFY(summaries().at(1).contains(QStringLiteral("] rabbitСообщения[0] ")));
    health.dispose();
    // Taken after dispose(), so the final summary is already included and any further line must
    // come from a timer that still runs.
    const int written = summaries().size();
    // A timer of the same interval fires three times: the disposed one would have too.
    QTimer sentinel;
    sentinel.setInterval(std::chrono::milliseconds(10));
    QSignalSpy ticks(&sentinel, &QTimer::timeout);
    sentinel.start();
    QTRY_VERIFY(ticks.count() >= 3);
    QCOMPARE(summaries().size(), written);
}

void TestServiceConnectionHealth::disposeWritesFinalSummaryOnce()
{
    {
        ServiceConnectionHealth health;
        health.init();
        health.markRabbitDecodeError(QStringLiteral("x"));
        setNow(localMicros(10, 12, 0));
        health.dispose();
        QCOMPARE(summaries().size(), 1);
        QVERIFY(summaries().at(0).startsWith(
            QStringLiteral("Сводка состояния подключения окноМинут[12] ")));
        QVERIFY(summaries().at(0).contains(QStringLiteral("] ошибкиДекодированияRabbit[1] ")));
        // Neither this second call nor the destructor at the end of the block may add a line; the
        // count is checked again after the block.
        health.dispose();
    }
    QCOMPARE(summaries().size(), 1);

    // Without an explicit dispose the destructor writes it.
    {
        ServiceConnectionHealth health;
        health.markRabbitConnected();
    }
    QCOMPARE(summaries().size(), 2);
    QVERIFY(summaries().at(1).contains(QStringLiteral("] rabbitПодключения[1] ")));
}

void TestServiceConnectionHealth::registryResetWritesFinalSummary()
{
    // The final summary is written while reset() is running, so the service must still find a
    // working logger at that point.
    logI(QStringLiteral("logger first, as at start-up"));
    // Registration only stores the factory; the service is built, and its window opened, by the
    // first di() call below.
    Registry::instance().registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_unique<ServiceConnectionHealth>(); });
    di<ServiceConnectionHealth>().init();
    di<ServiceConnectionHealth>().markRabbitConnected();
    Registry::instance().reset();
    QCOMPARE(summaries().size(), 1);
    QVERIFY(summaries().at(0).contains(QStringLiteral("] rabbitПодключения[1] ")));
}

// The percentiles are values that occur in the list, picked by rank: sort, then take position n *
// p rounded up. Nothing is interpolated, and the texts show milliseconds with one decimal, so
// 12'340 microseconds read 12.3.
void TestServiceConnectionHealth::latencyLineFollowsSummary_data()
{
    QTest::addColumn<QList<qint64>>("latenciesMicros");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QList<qint64>() << QString();
    QTest::newRow("one") << QList<qint64> { 12'340 }
                         << QStringLiteral("Задержка брокер-экран сообщения[1] p50Ms[12.3] "
                                           "p99Ms[12.3] maxMs[12.3]");
    QList<qint64> hundred;
    // 37 and 100 share no factor, so i * 37 % 100 meets each of 0 to 99 once. The samples are 1 to
    // 100 ms out of order, and ranks 50 and 99 are 50.0 and 99.0.
    for (int i = 0; i < 100; ++i)
        hundred << qint64((i * 37) % 100 + 1) * 1000; // 1..100 ms, shuffled
    QTest::newRow("1-100 ms shuffled")
        << hundred
        << QStringLiteral("Задержка брокер-экран сообщения[100] p50Ms[50.0] p99Ms[99.0] "
                          "maxMs[100.0]");
    // Rank 5 of 10 is 5.0 ms. For p99, 9.9 rounds up to rank 10, so the single outlier is both p99
    // and the maximum.
    QTest::newRow("ten with an outlier")
        << QList<qint64> { 5000, 1000, 9000, 3000, 7000, 2000, 8000, 4000, 6000, 250'000 }
        << QStringLiteral("Задержка брокер-экран сообщения[10] p50Ms[5.0] p99Ms[250.0] "
                          "maxMs[250.0]");
    // 197 equal samples plus three slow ones make 200. Rank 198 is the first one past the equal
    // ones, so p99 is the smallest slow value, 470.0, while the maximum is 500.0.
    QList<qint64> twoHundred(197, 10'000);
    twoHundred.insert(60, 500'000);
    twoHundred.insert(150, 480'000);
    twoHundred.insert(5, 470'000);
    QTest::newRow("three slow in 200")
        << twoHundred
        << QStringLiteral("Задержка брокер-экран сообщения[200] p50Ms[10.0] p99Ms[470.0] "
                          "maxMs[500.0]");
    // Rank 1 of 2 gives p50 0.4 and rank 2 gives p99 0.9; values below a millisecond must not be
    // cut to zero.
    QTest::newRow("sub-millisecond")
        << QList<qint64> { 400, 900 }
        << QStringLiteral("Задержка брокер-экран сообщения[2] p50Ms[0.4] p99Ms[0.9] "
                          "maxMs[0.9]");
}

void TestServiceConnectionHealth::latencyLineFollowsSummary()
{
    QFETCH(QList<qint64>, latenciesMicros);
    QFETCH(QString, expected);

    ServiceConnectionHealth health;
    for (const qint64 latency : std::as_const(latenciesMicros)) {
        // A step of one second is longer than the largest latency, 500 ms, so each context is
        // applied after the frame before it. The frame comes at m_now, which makes the sample
        // exactly latency.
        m_now += kSecond;
        health.markContextApplied(m_now - latency);
        health.markFrameSwapped();
    }
    // Reading the text does not use up the samples: logWindowSummary() below must still log the
    // same line.
    QCOMPARE(health.latencySummary(), expected);
    setNow(localMicros(10, 30, 0));
    health.logWindowSummary();
    const QStringList lines = summaries();
    if (expected.isEmpty()) {
        QCOMPARE(lines.size(), 1);
    } else {
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Сводка состояния подключения ")));
        QCOMPARE(lines.at(1), expected);
    }

    // The next window starts without samples: its summary stands alone.
    setNow(localMicros(11, 0, 0));
    health.logWindowSummary();
    QCOMPARE(summaries().size(), lines.size() + 1);
    QVERIFY(summaries().constLast().startsWith(QStringLiteral("Сводка состояния подключения ")));
    health.dispose();
}

void TestServiceConnectionHealth::latencyCountsFromApplyToNextFrame()
{
    ServiceConnectionHealth health;
    // A frame with nothing new on it measures nothing.
    health.markFrameSwapped();
    QCOMPARE(health.latencySummary(), QString());

    // Two contexts land before one frame: both are shown by it.
    health.markContextApplied(m_now - 30'000);
    health.markContextApplied(m_now - 10'000);
    // At the frame the two contexts are 35 and 15 ms old. Until that frame they are only pending,
    // so the latency text stays empty.
    m_now += 5000;
    QCOMPARE(health.latencySummary(), QString());
    health.markFrameSwapped();
    // Later frames do not count them again.
    m_now += 100'000;
    health.markFrameSwapped();
    QCOMPARE(health.latencySummary(),
             QStringLiteral("Задержка брокер-экран сообщения[2] p50Ms[15.0] p99Ms[35.0] "
                            "maxMs[35.0]"));

    // A context applied at the window's end is counted in the window of its frame.
    health.markContextApplied(m_now - 2000);
    // Closing the window drops the finished samples but keeps the pending context. Its latency
    // runs on across the border: 2 ms before the summary and 1 ms after it give 3.0.
    health.logWindowSummary();
    QCOMPARE(health.latencySummary(), QString());
    m_now += 1000;
    health.markFrameSwapped();
    QCOMPARE(health.latencySummary(),
             QStringLiteral("Задержка брокер-экран сообщения[1] p50Ms[3.0] p99Ms[3.0] "
                            "maxMs[3.0]"));
    health.dispose();
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
GS_TEST_MAIN(TestServiceConnectionHealth)
#include "tst_ServiceConnectionHealth.moc"
