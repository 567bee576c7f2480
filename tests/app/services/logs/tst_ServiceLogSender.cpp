/*
 * Drives a log sender against a small HTTP server on loopback and checks what it pushes, what it
 * keeps queued and what it logs about itself. Each test puts events with chosen timestamps into
 * the queue, sets the server's answer, triggers a send and waits for the sendFinished signal,
 * whose bool tells whether the push was accepted. Server and sender share the test's thread, so a
 * push is handled only while the event loop runs inside that wait. The clock is pinned to one
 * instant, which makes age limits and timestamps exact. Two tests also hand the sender to the
 * registry, so that lines written through the logger end up in its queue.
 */
#include "LimitedConsoleOutput.h"
#include "Log.h"
#include "LogSenderOutput.h"
#include "Logger.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "ServiceLogSender.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "UtilsClock.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>

namespace {
// One push as it arrived, kept so that a test can inspect it after the send has finished.
struct Received
{
    QByteArray body;
    // Keys are lower-cased on insert, so look them up as "content-type"; a header that is sent
    // twice keeps only its last value.
    QMap<QByteArray, QByteArray> headers;
};

// A Loki push endpoint whose answer the test sets.
class FakeLoki
{
public:
    // The handler reads answerStatus and answerBody at request time, so a test may change them
    // between sends without rebuilding the server.
    FakeLoki()
    {
        m_server.route(QStringLiteral("/loki/api/v1/push/mobile"), QHttpServerRequest::Method::Post,
                       [this](const QHttpServerRequest &request) {
                           Received r;
                           r.body = request.body();
                           for (const auto &[name, value] : request.headers())
                               r.headers.insert(name.toLower(), value);
                           received.append(r);
                           // Runs after the push is recorded but before the answer is returned.
                           // Whatever the hook does therefore happens while the sender's request
                           // is still in flight.
                           if (onRequest)
                               onRequest();
                           return QHttpServerResponse(QByteArrayLiteral("text/plain"), answerBody,
                                                      answerStatus);
                       });
        // Port 0 lets the system pick a free port, so parallel runs don't collide. A failed listen
        // leaves port at 0, which init() checks.
        port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/loki/api/v1/push/mobile").arg(port));
    }

    QList<Received> received;
    QHttpServerResponder::StatusCode answerStatus = QHttpServerResponder::StatusCode::NoContent;
    QByteArray answerBody;
    // Optional; an empty function is skipped.
    std::function<void()> onRequest;
    quint16 port = 0;

private:
    QHttpServer m_server;
};

// Builds an event with only the text and the time set; the time is in microseconds since the
// epoch.
LogEventPtr makeEvent(const QString &message, qint64 micros)
{
    auto e = std::make_shared<LogEvent>();
    e->message = message;
    e->timeMicros = micros;
    return e;
}

QStringList messagesOf(const QList<LogEventPtr> &queue)
{
    QStringList list;
    for (const LogEventPtr &e : queue)
        list << e->message;
    return list;
}

// Returns the lines held by the console output, oldest first. This is how the tests see what the
// sender logged about its own work.
QStringList logMessages()
{
    QStringList list;
    for (const OutputEvent &e : di<LimitedConsoleOutput>().getCash())
        list << e.origin->message;
    return list;
}

// Noon UTC on 2024-05-01 in microseconds: milliseconds since the epoch times 1000.
const qint64 kNow = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
} // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so each
// starts with an empty queue and a fresh server.
class TestServiceLogSender : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        UtilsClock::setSource([] { return kNow; });
        // No extra outputs are given here, so the sender's own log lines don't come back into its
        // queue and the queue checks see only the events a test adds.
        setupSupportDI({});
        m_loki = std::make_unique<FakeLoki>();
        QVERIFY(m_loki->port != 0);
        m_sender = std::make_unique<ServiceLogSender>();
        const QUrl url = m_loki->url();
        // The URL is captured by value, so this source doesn't depend on m_loki staying alive.
        m_sender->setEndpointSource([url] {
            return ServiceLogSender::Endpoint { url, QStringLiteral("user"),
                                                QStringLiteral("pass123") };
        });
        m_sender->setLabelSource([] {
            return ServiceLogSender::Labels { { QStringLiteral("guest_id"),
                                                QStringLiteral("g-1") } };
        });
    }

    void cleanup()
    {
        // The sender goes before the server it talks to. In tests that released it to the registry
        // the pointer is already null and this does nothing.
        m_sender.reset();
        m_loki.reset();
        Registry::instance().reset();
        LoggerSetup::resetAdditionalOutputs();
        UtilsClock::setSource({});
    }

    // Compares the body byte for byte, so label order counts: the labels must come out in the
    // order they were given, not sorted. Times go out as strings of nanoseconds, so
    // 1714557600123456 µs becomes "1714557600123456000".
    void bodyAndHeadersAsTheStoreExpects()
    {
        m_sender->setLabelSource([] {
            return ServiceLogSender::Labels {
                { QStringLiteral("guest_id"), QStringLiteral("g-1") },
                { QStringLiteral("context_terminalID"), QStringLiteral("t-9") },
                { QStringLiteral("context_orderNum"), QStringLiteral("42") }
            };
        });
        m_sender->addLog(makeEvent(QStringLiteral("[Foo.bar] x"), 1714557600123456));
        m_sender->addLog(makeEvent(QStringLiteral("ToolsStorage getString[k]"), 1714557600200000));
        // The spy has to exist before the send starts, or an early signal would be missed.
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        QCOMPARE(m_loki->received.size(), 1);
        const Received &r = m_loki->received.first();
        QCOMPARE(
            r.body,
            QByteArray(
                "{\"streams\":[{\"stream\":{\"guest_id\":\"g-1\",\"context_terminalID\":\"t-9\","
                "\"context_orderNum\":\"42\"},\"values\":[[\"1714557600123456000\",\"[Foo.bar] "
                "x\"],"
                "[\"1714557600200000000\",\"ToolsStorage getString[k]\"]]}]}"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(r.headers.value("x-scope-orgid"), QByteArray("guest-screen"));
        QCOMPARE(r.headers.value("authorization"),
                 "Basic " + QByteArray("user:pass123").toBase64());
    }

    // Guards against clearing the whole queue on success: only the events that were in the pushed
    // batch may go.
    void acceptedBatchIsRemovedAndEventsAddedMeanwhileStay()
    {
        m_sender->addLog(makeEvent(QStringLiteral("one"), kNow));
        m_sender->addLog(makeEvent(QStringLiteral("two"), kNow));
        // While the store handles the push, two more lines are written.
        m_loki->onRequest = [this] {
            m_sender->addLog(makeEvent(QStringLiteral("three"), kNow));
            m_sender->addLog(makeEvent(QStringLiteral("four"), kNow));
        };
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(messagesOf(m_sender->queue()), QStringList({ "three", "four" }));
        QVERIFY(m_sender->isTimerActive()); // the next send is scheduled
    }

    // Both events have equal text and equal time, so removal by value would take the second one
    // too. Holding on to the first pointer keeps that event alive, so its address can't be reused
    // and the final comparison is meaningful.
    void sameTextTwiceIsRemovedByIdentity()
    {
        const LogEventPtr sent = makeEvent(QStringLiteral("same"), kNow);
        m_sender->addLog(sent);
        m_loki->onRequest = [this] {
            m_sender->addLog(makeEvent(QStringLiteral("same"), kNow));
        };
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        QCOMPARE(m_sender->queue().size(), 1);
        QVERIFY(m_sender->queue().first() != sent);
    }

    void tooFarBehindRemovesOlderEvents()
    {
        // 10:00 UTC, the same instant that the answer below names as the oldest acceptable one.
        const qint64 cut
            = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
        // The three events sit 1 µs before the cut, exactly on it and 1 ms after it. Only the
        // first is removed, so the comparison is strictly "older than".
        m_sender->addLog(makeEvent(QStringLiteral("old"), cut - 1));
        m_sender->addLog(makeEvent(QStringLiteral("edge"), cut));
        m_sender->addLog(makeEvent(QStringLiteral("new"), cut + 1000));
        m_loki->answerStatus = QHttpServerResponder::StatusCode::BadRequest;
        m_loki->answerBody
            = "entry for stream has timestamp too old: too far behind, oldest acceptable "
              "timestamp is: 2024-05-01T10:00:00Z";
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        // The send still counts as failed although the queue was trimmed; the two remaining events
        // wait for a later send.
        QCOMPARE(finished.first().first().toBool(), false);
        QStringList queued = messagesOf(m_sender->queue());
        QCOMPARE(queued, QStringList({ "edge", "new" }));
        const QStringList lines = logMessages();
        // Checks the last three lines in order: the error, the reason for trimming, then the
        // count. Only the start of the first is compared, because the answer's text follows it.
        QVERIFY(
            lines.at(lines.size() - 3)
                .startsWith(QStringLiteral("[ServiceLogSender.onErrorLogSend] Ошибка при отправке "
                                           "логов в loki [Ошибка отправки логов код(400) [entry")));
        QCOMPARE(
            lines.at(lines.size() - 2),
            QStringLiteral(
                "[ServiceLogSender.onErrorLogSend] Удаляем старые логи из-за ошибки таймстемпов"));
        QCOMPARE(lines.last(),
                 QStringLiteral("[ServiceLogSender.removeLogsOlderThanAcceptableTime] "
                                "Удалено 1 логов старше 2024-05-01 10:00:00.000Z"));
    }

    void otherRejections_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // True when the event must survive the answer, false when it must be dropped.
        QTest::addColumn<bool>("kept");
        // The store refuses a 4xx batch for good (except 429, "slow down"): sending it again
        // would block the queue forever, so it is dropped and counted.
        QTest::newRow("400 plain") << 400 << QByteArray("bad labels") << false;
        // Contains the phrase, but the time can't be parsed, so there is no cut to trim by and the
        // batch is dropped like any other 400.
        QTest::newRow("400 unparsable time")
            << 400 << QByteArray("too far behind, oldest acceptable timestamp is: 2024-13-99T99")
            << false;
        QTest::newRow("401") << 401 << QByteArray("no") << false;
        QTest::newRow("413") << 413 << QByteArray("too large") << false;
        QTest::newRow("429 kept") << 429 << QByteArray("slow down") << true;
        // The phrase alone changes nothing on a 5xx: the batch stays queued.
        QTest::newRow("500 naming the phrase") << 500 << QByteArray("too far behind") << true;
        QTest::newRow("503 kept") << 503 << QByteArray() << true;
    }

    void otherRejections()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        // One second old, so the age limit doesn't remove it before the send.
        m_sender->addLog(makeEvent(QStringLiteral("a"), kNow - 1000000));
        m_loki->answerStatus = QHttpServerResponder::StatusCode(status);
        m_loki->answerBody = body;
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(messagesOf(m_sender->queue()), kept ? QStringList { "a" } : QStringList());
        // The queue's size is counted in UTF-16 bytes, so the single letter "a" weighs 2. It must
        // fall back to 0 when the event leaves.
        QCOMPARE(m_sender->queueBytes(), qsizetype(kept ? 2 : 0));
        QCOMPARE(m_sender->droppedCount(), qint64(kept ? 0 : 1));
        const QString dropLine
            = QStringLiteral("[ServiceLogSender.onRejectedLogSend] Логи отклонены loki, "
                             "отброшено [1] Ошибка отправки логов код(%1) [")
                  .arg(status)
            + QString::fromUtf8(body) + QLatin1Char(']');
        // The drop line must also be absent when the event was kept, so a retry isn't reported as
        // a loss.
        QCOMPARE(logMessages().contains(dropLine), !kept);
        // The next send is scheduled whether the batch was kept or dropped.
        QVERIFY(m_sender->isTimerActive());
    }

    // A huge answer must not flood the log. The server returns 1 MiB of 'z', a letter found
    // nowhere else in the logged line, so counting it gives exactly how much of the answer was
    // read.
    void errorAnswerIsReadUpToALimit()
    {
        m_sender->addLog(makeEvent(QStringLiteral("a"), kNow));
        m_loki->answerStatus = QHttpServerResponder::StatusCode::InternalServerError;
        m_loki->answerBody = QByteArray(1024 * 1024, 'z');
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        const QStringList lines = logMessages().filter(QStringLiteral("Ошибка отправки логов"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(qint64(lines.first().count(QLatin1Char('z'))),
                 ServiceLogSender::kMaxErrorBodyBytes);
    }

    // With a period of 1000 ms the delay after successive failures is 2000, 4000, 8000, 16000 and
    // so on, until it stops at kMaxBackoffMs. Ten unlimited doublings would give 1024000.
    void backoffDoublesWhileDownAndResets()
    {
        m_sender->setPeriodMs(1000);
        QCOMPARE(m_sender->currentDelayMs(), 1000);
        m_loki->answerStatus = QHttpServerResponder::StatusCode::ServiceUnavailable;
        m_sender->addLog(makeEvent(QStringLiteral("a"), kNow));
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        QList<int> delays;
        for (int i = 0; i < 10; ++i) {
            // Sending directly skips the wait for the timer, so the test doesn't sit through the
            // growing delays.
            m_sender->sendLogs();
            QVERIFY(finished.wait());
            delays << m_sender->currentDelayMs();
        }
        QCOMPARE(delays.mid(0, 4), QList<int>({ 2000, 4000, 8000, 16000 }));
        QCOMPARE(delays.last(), ServiceLogSender::kMaxBackoffMs);
        QVERIFY(m_sender->isTimerActive());

        m_loki->answerStatus = QHttpServerResponder::StatusCode::NoContent;
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        QCOMPARE(finished.last().first().toBool(), true);
        // A single accepted push brings the delay straight back to the period instead of halving
        // it step by step.
        QCOMPARE(m_sender->currentDelayMs(), 1000);
    }

    void dayOldEventsAreDroppedBeforeSending()
    {
        // The LL suffix is needed: 25 hours in microseconds is 90000000000, which overflows a
        // 32-bit int.
        m_sender->addLog(makeEvent(QStringLiteral("25 hours"), kNow - 25LL * 3600 * 1000000));
        m_sender->addLog(makeEvent(QStringLiteral("fresh"), kNow - 1000000));
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        // Each entry in "values" is a pair of time and text, so index 1 below is the message.
        // Looking at the pushed body proves the old event was never sent, not just removed
        // afterwards.
        const QJsonArray values = QJsonDocument::fromJson(m_loki->received.first().body)
                                      .object()["streams"]
                                      .toArray()[0]
                                      .toObject()["values"]
                                      .toArray();
        QCOMPARE(values.size(), 1);
        QCOMPARE(values[0].toArray()[1].toString(), QStringLiteral("fresh"));
        QVERIFY(logMessages().contains(
            QStringLiteral("[ServiceLogSender.removeOldLogs] Удалено старых логов: 1")));
    }

    void outageKeepsEverythingAndRecovers()
    {
        // A port where nothing listens.
        QTcpServer probe;
        // Binding to port 0 and closing again yields a port number that was free a moment ago, so
        // a connection to it is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = probe.serverPort();
        probe.close();
        const QUrl good = m_loki->url();
        QUrl target = good;
        target.setPort(deadPort);
        // Captured by reference on purpose: assigning to target further down redirects later sends
        // without setting a new source.
        m_sender->setEndpointSource([&target] {
            return ServiceLogSender::Endpoint { target, {}, {} };
        });
        // With this output attached, the sender's own log lines are queued in the sender itself,
        // which the size check below relies on.
        setupSupportDI({ std::make_shared<LogSenderOutput>() });
        // Ownership moves to the registry and m_sender is null from here on, so the rest of the
        // test goes through di().
        Registry::instance().registerSingleton<ServiceLogSender>(
            std::unique_ptr<ServiceLogSender>(m_sender.release()));
        ServiceLogSender &sender = di<ServiceLogSender>();
        sender.addLog(makeEvent(QStringLiteral("kept"), kNow));
        QSignalSpy finished(&sender, &ServiceLogSender::sendFinished);
        sender.sendLogs();
        QVERIFY(finished.wait());
        QCOMPARE(finished.last().first().toBool(), false);
        // The failure line itself is queued for the next send.
        QCOMPARE(sender.queue().size(), 2);
        QCOMPARE(sender.queue().first()->message, QStringLiteral("kept"));
        QVERIFY(sender.queue().last()->message.startsWith(QStringLiteral(
            "[ServiceLogSender.onErrorLogSend] Ошибка при отправке логов в loki [")));

        // The store is reachable again. No sendLogs() call follows, so the push can only come from
        // the timer; the 10 ms period keeps the wait short.
        target = good;
        sender.setPeriodMs(10);
        sender.updateTimer(); // the regular cycle picks the queue up again
        QVERIFY(finished.wait());
        QCOMPARE(finished.last().first().toBool(), true);
        QVERIFY(sender.queue().isEmpty());
        // The failed attempt never reached this server, so one push carried both the kept event
        // and the failure line.
        QCOMPARE(m_loki->received.size(), 1);
    }

    // When the count limit is hit the oldest events go first: of 0 to 1499, the events 0 to 498
    // are dropped and 1001 remain.
    void queueIsBounded()
    {
        for (int i = 0; i < 1500; ++i)
            m_sender->addLog(makeEvent(QString::number(i), kNow));
        QCOMPARE(m_sender->queue().size(), 1001);
        QCOMPARE(m_sender->queue().first()->message, QStringLiteral("499"));
        QCOMPARE(m_sender->queue().last()->message, QStringLiteral("1499"));
    }

    void queueIsBoundedByBytesAndDropsAreLogged()
    {
        // Lines of a quarter MiB each (in memory: half a MiB).
        const QString line(256 * 1024, QLatin1Char('l'));
        for (int i = 0; i < 20; ++i)
            m_sender->addLog(makeEvent(line + QString::number(i), kNow));
        QVERIFY(m_sender->queueBytes() <= ServiceLogSender::kMaxQueueBytes);
        // Taken before the send, because an accepted push changes the queue. The expected number
        // of drops is derived from it, so the test doesn't hard-code how many lines fit.
        const qsizetype held = m_sender->queue().size();
        QCOMPARE(m_sender->droppedCount(), qint64(20 - held));
        // The newest line survives; room is made at the old end.
        QVERIFY(m_sender->queue().last()->message.endsWith(QStringLiteral("19")));
        QSignalSpy finished(m_sender.get(), &ServiceLogSender::sendFinished);
        m_sender->sendLogs();
        QVERIFY(finished.wait());
        // The overflow is reported in one line with the total, not once for each dropped event.
        QVERIFY(logMessages().contains(
            QStringLiteral("[ServiceLogSender.reportDropped] Очередь логов переполнена, "
                           "отброшено [%1]")
                .arg(20 - held)));
    }

    // Follows a line from the logger to the queue without sending anything. A plain message gets a
    // "[Class.method]" prefix from its call site, a tagged one gets its tag instead.
    void loggerOutputQueuesTheWrappedMessage()
    {
        setupSupportDI({ std::make_shared<LogSenderOutput>() });
        Registry::instance().registerSingleton<ServiceLogSender>(
            std::unique_ptr<ServiceLogSender>(m_sender.release()));
        logI(QStringLiteral("hello"));
        di<Logger>().infoTag(QStringLiteral("AMQP"), QStringLiteral("up"));
        QCOMPARE(messagesOf(di<ServiceLogSender>().queue()),
                 QStringList({ "[TestServiceLogSender.loggerOutputQueuesTheWrappedMessage] hello",
                               "AMQP up" }));
        // The event's time comes from the pinned clock, in the same microseconds as kNow.
        QCOMPARE(di<ServiceLogSender>().queue().first()->timeMicros, kNow);
    }

private:
    std::unique_ptr<FakeLoki> m_loki;
    // Null after a test has released it to the registry.
    std::unique_ptr<ServiceLogSender> m_sender;
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included
// below, after the class definition.
GS_TEST_MAIN(TestServiceLogSender)
#include "tst_ServiceLogSender.moc"
