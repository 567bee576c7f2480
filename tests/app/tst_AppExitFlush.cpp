// Before the program ends, queued logs and error reports go out, within 2 s in all even when
// the servers do not answer.
#include "AppExitFlush.h"
#include "FakeHttpServer.h"
#include "FakeLokiService.h"
#include "FakeSentryService.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "SentryClient.h"
#include "ServiceLogSender.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

namespace {
// The clock gives milliseconds and the event wants microseconds, so 1500 ms becomes 1500000.
LogEventPtr exitLogEvent(const QString &message)
{
    auto e = std::make_shared<LogEvent>();
    e->message = message;
    e->timeMicros = QDateTime::currentMSecsSinceEpoch() * 1000;
    return e;
}
} // namespace

// Each test fills the log sender and the error-report client, calls the exit flush, and compares
// its result with what the local servers received. The sender comes from the registry, while the
// client is a local of the test.
class TestAppExitFlush : public QObject
{
    Q_OBJECT

private slots:
    void init() { setupSupportDI({}); }
    // Dropping the registry's contents keeps one test's sender, with its queue and endpoint, out
    // of the next test.
    void cleanup()
    {
        Registry::instance().reset();
        LoggerSetup::resetAdditionalOutputs();
    }

    void queuedLogsAndReportsGoOut()
    {
        // Declared first so that it outlives the two fake services and the client that use it.
        FakeHttpServer server;
        QVERIFY(server.start());
        FakeLokiService loki(server);
        FakeSentryService sentryServer(server);
        const QUrl push = loki.pushUrl();
        // Registered before the first di<ServiceLogSender>() below, since that lookup is what
        // creates the sender. The URL is captured by value because both lambdas run later.
        Registry::instance().registerLazySingleton<ServiceLogSender>([push] {
            auto sender = std::make_unique<ServiceLogSender>();
            sender->setEndpointSource([push] {
                return ServiceLogSender::Endpoint { push, QStringLiteral("u"),
                                                    QStringLiteral("p") };
            });
            return sender;
        });
        di<ServiceLogSender>().addLog(exitLogEvent(QStringLiteral("last words")));
        SentryClient sentry;
        SentryOptions options;
        options.dsn = sentryServer.dsn();
        QVERIFY(sentry.start(options));
        sentry.captureMessage(QStringLiteral("shutting down with an error"));

        QVERIFY(AppExitFlush::run());
        // The lines are joined because the message may sit in any of the pushed lines, possibly
        // among others.
        QVERIFY(loki.pushedLines().join(QLatin1Char('\n')).contains(QStringLiteral("last words")));
        QCOMPARE(sentryServer.eventCount(), 1);
        // Checked on both sides: the servers received the data, and neither queue still holds any.
        QVERIFY(di<ServiceLogSender>().queue().isEmpty());
        QCOMPARE(sentry.pendingCount(), 0);
    }

    void crashReportGoesOutBeforeTheEnd()
    {
        // What the terminate handler runs between the report and abort().
        FakeHttpServer server;
        QVERIFY(server.start());
        FakeSentryService sentryServer(server);
        SentryClient sentry;
        SentryOptions options;
        options.dsn = sentryServer.dsn();
        QVERIFY(sentry.start(options));
        SentryClient::reportUnhandledError(QStringLiteral("terminate"), QString());
        // Reporting only queues the event. Seeing zero here proves that the delivery checked below
        // is the work of flushReports().
        QCOMPARE(sentryServer.eventCount(), 0);
        QVERIFY(AppExitFlush::flushReports());
        QCOMPARE(sentryServer.eventCount(), 1);
    }

    void silentServersHoldTheExitNoLongerThanTheBound()
    {
        // Accepts connections and never answers.
        QTcpServer silent;
        // The system completes the TCP handshake for a listening socket, so clients do connect and
        // then wait for a reply that never comes.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QUrl push(
            QStringLiteral("http://127.0.0.1:%1/loki/api/v1/push/mobile").arg(silent.serverPort()));
        Registry::instance().registerLazySingleton<ServiceLogSender>([push] {
            auto sender = std::make_unique<ServiceLogSender>();
            sender->setEndpointSource([push] {
                return ServiceLogSender::Endpoint { push, QStringLiteral("u"),
                                                    QStringLiteral("p") };
            });
            return sender;
        });
        di<ServiceLogSender>().addLog(exitLogEvent(QStringLiteral("nobody listens")));
        SentryClient sentry;
        SentryOptions options;
        // Reports go to the same silent port as the logs, so both halves of the flush are stuck at
        // once.
        options.dsn = QStringLiteral("http://public@127.0.0.1:%1/1").arg(silent.serverPort());
        QVERIFY(sentry.start(options));
        sentry.captureMessage(QStringLiteral("unheard"));

        QElapsedTimer clock;
        // Started after the setup, so that only the flush is measured.
        clock.start();
        // The result must be false, as neither the log line nor the report can be delivered. The
        // bound of 300 keeps the test short and far below the 5000 ms limit checked next.
        QVERIFY(!AppExitFlush::run(300));
        // Bounded: the exit goes on (generous margin for a loaded machine).
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

GS_TEST_MAIN(TestAppExitFlush)
#include "tst_AppExitFlush.moc"
