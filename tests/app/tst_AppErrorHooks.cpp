/*
 * Raises toolkit messages and checks where they end up. A message passes through the installed
 * hook into the log, and a critical one goes on to the reporter, which notes it in a file-level
 * list and forwards it to the Sentry client. The tests therefore look in three places: the cached
 * console output, that list, and the events a local fake service received once the client was
 * flushed. The last test follows a line from the broker client into the diagnostic log instead.
 */
#include "AmqpClient.h"
#include "AppErrorHooks.h"
#include "AppPaths.h"
#include "DiagnosticFileOutput.h"
#include "FakeHttpServer.h"
#include "FakeSentryService.h"
#include "LimitedConsoleOutput.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "SentryClient.h"
#include "SupportDI.h"
#include "TestMain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTcpServer>
#include <memory>

namespace {
// What reached the error hook, which then hands it to the error-reporting client as the
// program's hook does.
QStringList g_hookErrors;

// Noting the error before forwarding it lets a failing test tell a message that was never routed
// here from a report that was not delivered.
void recordAndReport(const QString &error, const QString &stackTrace)
{
    g_hookErrors << error;
    SentryClient::reportUnhandledError(error, stackTrace);
}

struct LoggedLine
{
    LogLevel level;
    QString message;
};

// Copies level and text out of the cached events, so callers compare plain values.
QList<LoggedLine> loggedLines()
{
    QList<LoggedLine> lines;
    for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
        lines.append({ event.origin->level, event.origin->message });
    return lines;
}

// Level and beginning must both match: "Unhandled error: odd state 2" at error level does not
// satisfy a search for "odd state 2" at warning level.
bool loggedAt(LogLevel level, const QString &start)
{
    for (const LoggedLine &line : loggedLines())
        if (line.level == level && line.message.startsWith(start))
            return true;
    return false;
}

bool anyUnhandled()
{
    for (const LoggedLine &line : loggedLines())
        if (line.message.startsWith(QStringLiteral("Unhandled error")))
            return true;
    return false;
}
} // namespace

// The toolkit's messages by level: warnings are logged at warning level and go no further;
// critical messages are unhandled errors, logged and sent to the error-reporting service.
class TestAppErrorHooks : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_server;
    // Built on a reference to the server, so it is declared after it: members are destroyed in
    // reverse order.
    std::unique_ptr<FakeSentryService> m_sentryService;
    std::unique_ptr<SentryClient> m_sentry;

    // The optional tells "no answer yet" from "answered false". The 7000 ms wait exceeds the 5000
    // given to flush, so a callback arriving near that limit is still seen.
    bool drainSentry()
    {
        std::optional<bool> drained;
        m_sentry->flush(5000, [&drained](bool done) { drained = done; });
        return QTest::qWaitFor([&drained] { return drained.has_value(); }, 7000)
            && drained.value_or(false);
    }

private slots:
    void init()
    {
        setupSupportDI({});
        g_hookErrors.clear();
        m_server = std::make_unique<FakeHttpServer>();
        // A failed check in init() makes Qt Test skip the test function, so no test runs without
        // its server.
        QVERIFY(m_server->start());
        m_sentryService = std::make_unique<FakeSentryService>(*m_server);
        m_sentry = std::make_unique<SentryClient>();
        SentryOptions options;
        options.dsn = m_sentryService->dsn();
        QVERIFY(m_sentry->start(options));
        AppErrorHooks::installToolkitHook();
        // Set last, when the client that recordAndReport forwards to has already started.
        AppErrorHooks::setReporter(&recordAndReport);
    }

    void cleanup()
    {
        // Teardown runs against the order of init(): the reporter goes before the client it feeds,
        // and the fake service before the server it refers to.
        AppErrorHooks::setReporter(nullptr);
        LoggerSetup::resetAdditionalOutputs();
        m_sentry.reset();
        m_sentryService.reset();
        m_server.reset();
        Registry::instance().reset();
    }

    void messagesByLevel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("isError");
        QTest::newRow("warning") << int(QtWarningMsg) << false;
        QTest::newRow("critical") << int(QtCriticalMsg) << true;
    }
    void messagesByLevel()
    {
        // Must name the same type as the column, hence the enum is carried as int and compared
        // with QtWarningMsg below.
        QFETCH(int, type);
        QFETCH(bool, isError);
        const QString text = QStringLiteral("odd state %1").arg(type);
        QMessageLogger logger("Widget.qml", 12, "onCompleted");
        if (type == QtWarningMsg)
            logger.warning("%s", qPrintable(text));
        else
            logger.critical("%s", qPrintable(text));

        // Both levels are checked in both rows, so a message logged twice, once per level, fails
        // as well. The critical row expects "Unhandled error: odd state 2" and no such text at
        // warning level.
        QCOMPARE(loggedAt(LogLevel::Error, QStringLiteral("Unhandled error: ") + text), isError);
        QCOMPARE(loggedAt(LogLevel::Warning, text), !isError);
        QCOMPARE(g_hookErrors, isError ? QStringList { text } : QStringList());
        QVERIFY(drainSentry());
        // A count of zero means something only after the drain; before it, a report might still be
        // queued.
        QCOMPARE(m_sentryService->eventCount(), isError ? 1 : 0);
    }

    // A harmless binding warning of QML, as the screens may print: logged, never reported.
    // The critical message after it shows that the reporting path is open.
    void bindingWarningReachesNoErrorReport()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Reading size of a null source throws a TypeError inside the binding. The engine prints
        // that as a warning and the object is still created, which the check on object relies on.
        component.setData("import QtQml\nQtObject { property var source: null\n"
                          "property int size: source.size }\n",
                          QUrl(QStringLiteral("qrc:/hooks-test/Binding.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY(object);
        bool warned = false;
        for (const LoggedLine &line : loggedLines())
            warned = warned
                || (line.level == LogLevel::Warning
                    && line.message.contains(QStringLiteral("size")));
        QVERIFY(warned);
        QVERIFY(!anyUnhandled());
        QVERIFY(g_hookErrors.isEmpty());

        qCritical("after the binding");
        QVERIFY(drainSentry());
        QCOMPARE(m_sentryService->eventCount(), 1);
        // value(0) gives an empty element when a list is empty, so the joined bodies hold the
        // report whichever of the two ways it arrived.
        const QByteArray report
            = m_sentryService->envelopes().value(0).body + m_sentryService->stored().value(0).body;
        QVERIFY(report.contains("after the binding"));
        QVERIFY(!report.contains("TypeError"));
    }

    // The broker worker writes its lines on its own thread; they reach the diagnostic log
    // (on the UI thread, handed over queued) as "[AMQP] " lines of the log.
    void brokerWorkerLineReachesDiagnosticLog()
    {
        auto diagnostic = std::make_shared<DiagnosticFileOutput>(AppPaths::logsFolder());
        LoggerSetup::registerLogger(false, 5000, 500, 0.2, { diagnostic });
        // A port nobody listens on: the connect attempt fails at once.
        QTcpServer probe;
        // Port 0 lets the system pick a free port; it has to be read before close(), which forgets
        // it.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        AmqpConnectionSettings settings;
        settings.port = probe.serverPort();
        probe.close();
        // A single attempt gives the "[1/1]" in the expected line and lets the failure callback
        // come without retries.
        settings.connectionAttempts = 1;
        AmqpClient client(settings);
        bool failed = false;
        client.channel([](const std::shared_ptr<AmqpChannel> &) {},
                       [&failed](const AmqpError &) { failed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(failed, 10000);
        const QString expected = QStringLiteral("[AMQP] connect attempt[1/1] failed");
        // Polled because the line may reach the file after the failure callback. Exactly one match
        // is required, so a line written twice fails too.
        QTRY_VERIFY(
            DiagnosticFileOutput::lastLines(AppPaths::logsFolder(), 50).filter(expected).size()
            == 1);
        QVERIFY(loggedAt(LogLevel::Debug, expected));
        QVERIFY(!anyUnhandled());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so moc's output is included after it.
GS_TEST_MAIN(TestAppErrorHooks)
#include "tst_AppErrorHooks.moc"
