// The fault suite, second group: the screen's REST services, log shipping, error reports and
// files on disk, each fault played against the real classes with stub services on loopback
// (the terminals row also reaches the real broker, for the listener a connect starts). One
// table row per scenario; the table goes to artifacts/faults-services.md.
#include "AppPaths.h"
#include "AppSettings.h"
#include "AppSupport.h"
#include "BackendDI.h"
#include "BrokerLinkFixture.h"
#include "FakeAuthService.h"
#include "FakeHttpServer.h"
#include "FakeLokiService.h"
#include "FakePayloadsService.h"
#include "FakeSentryService.h"
#include "FakeTerminalsService.h"
#include "FaultRecovery.h"
#include "FaultTable.h"
#include "HomeViewModel.h"
#include "LimitedConsoleOutput.h"
#include "LimitedFileOutput.h"
#include "LinkTestEnvironment.h"
#include "LogSenderOutput.h"
#include "Logger.h"
#include "LoggerSetup.h"
#include "PayloadsRestClient.h"
#include "Registry.h"
#include "RestTestSupport.h"
#include "SecretFileStore.h"
#include "SecretStore.h"
#include "SentryClient.h"
#include "ServiceAppContext.h"
#include "ServiceAuth.h"
#include "ServiceConnectionHealth.h"
#include "ServiceConnectionSequence.h"
#include "ServiceDevice.h"
#include "ServiceLogSender.h"
#include "ServicePayloads.h"
#include "ServiceRabbit.h"
#include "ServiceTerminals.h"
#include "SupportDI.h"
#include "TaskData.h"
#include "TerminalsRestClient.h"
#include "TestErrorPresenter.h"
#include "TestFixtures.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUuid>
#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows C runtime spells these calls with a leading underscore; the macros let StdoutCapture
// be written once for both platforms.
#define GS_DUP _dup
#define GS_DUP2 _dup2
#define GS_CLOSE _close
#else
#include <unistd.h>
#define GS_DUP dup
#define GS_DUP2 dup2
#define GS_CLOSE close
#endif

using RestTestSupport::await;

namespace {

// In microseconds, the unit the simulated clocks count in: 36 * kSecond is 36,000,000.
constexpr qint64 kSecond = 1000LL * 1000;
constexpr qint64 kHourMicros = 3600 * kSecond;

// Made at the first call and kept until the program ends, so the rows of all scenarios are still
// there when cleanupTestCase() writes the report.
FaultTable &servicesTable()
{
    static FaultTable t;
    return t;
}

// The lines printed on standard output while it lives (the file log's own failures go
// there: they cannot go through the logger they are part of).
class StdoutCapture
{
public:
    // Descriptor 1 itself is redirected, so output from any part of the program is caught, however
    // it was printed. Flushing first sends text already buffered to the real output rather than
    // into the capture. When the temporary file cannot be opened, m_saved stays -1 and stop()
    // gives an empty text.
    StdoutCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stdout);
        m_saved = GS_DUP(1);
        GS_DUP2(m_file.handle(), 1);
    }
    ~StdoutCapture() { stop(); }
    // May be called twice: the first call restores the output and reads the text, and m_saved = -1
    // makes the later one, from the destructor, just return the same text. The flush has to come
    // before the descriptor is switched back, or captured text still in the buffer would land on
    // the real output.
    QString stop()
    {
        if (m_saved >= 0) {
            std::fflush(stdout);
            GS_DUP2(m_saved, 1);
            GS_CLOSE(m_saved);
            m_saved = -1;
            // A second QFile has a read position of its own, at the start, while the descriptor
            // used for capturing stands at the end of what was written.
            QFile read(m_file.fileName());
            if (read.open(QIODevice::ReadOnly))
                m_text = QString::fromUtf8(read.readAll());
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};

// The services the screen runs, registered afresh in their own folder: settings file,
// key-value store, the secrets' encrypted file (no keyring), the REST clients from the
// settings, and the logger with log shipping behind it.
class ServicesEnvironment
{
public:
    // Takes key and value pairs for the settings file. The storage path and the settings file are
    // in place before anything is registered, since a lazily made service may read them as soon as
    // it is first asked for. With withShipping the logger also gets the output that feeds
    // ServiceLogSender.
    explicit ServicesEnvironment(const QList<QPair<QString, QString>> &settings,
                                 bool withShipping = false)
    {
        QVERIFY(m_dir.isValid());
        ToolsStorage::setFilePathOverride(storagePath());
        const QString ini = m_dir.filePath(QStringLiteral("guest-screen.ini"));
        {
            // The inner block ends this writer before AppSettings opens the same file.
            QSettings file(ini, QSettings::IniFormat);
            for (const auto &[key, value] : settings)
                file.setValue(key, value);
            file.sync();
        }
        Registry &r = Registry::instance();
        r.registerLazySingleton<AppSettings>([ini] { return std::make_unique<AppSettings>(ini); });
        std::vector<std::shared_ptr<LogOutput>> outputs;
        if (withShipping)
            outputs.push_back(std::make_shared<LogSenderOutput>());
        setupSupportDI(std::move(outputs));
        r.registerLazySingleton<ToolsProgressIndicator>(
            [] { return std::make_unique<ToolsProgressIndicator>(); });
        r.registerLazySingleton<ToolsFlushbar>([] { return std::make_unique<ToolsFlushbar>(); });
        auto presenter = std::make_unique<TestErrorPresenter>();
        // Taken before the move, as the unique_ptr is empty afterwards. The registry owns the
        // presenter, so this pointer holds only until the registry is reset.
        presenterRef = presenter.get();
        r.registerSingleton<ErrorPresenter>(std::move(presenter));
        const QString secrets = secretFolder();
        r.registerLazySingleton<SecretStore>(
            [secrets] { return std::make_unique<SecretStore>(nullptr, secrets); });
        setupBackendDI();
    }
    // The services go first, while their folder, clocks and storage path still stand; m_dir
    // removes the folder only after this body has run. The clock sources and the storage path are
    // global, so leaving them set would carry this test's time and files into the next one.
    ~ServicesEnvironment()
    {
        Registry::instance().reset();
        LoggerSetup::resetAdditionalOutputs();
        UtilsClock::setSource({});
        UtilsClock::setSteadySource({});
        ToolsStorage::setFilePathOverride({});
    }
    // A copy would reset the shared registry and the clocks a second time, under whatever
    // environment is then in use.
    ServicesEnvironment(const ServicesEnvironment &) = delete;
    ServicesEnvironment &operator=(const ServicesEnvironment &) = delete;

    // The link: session, listener and what they feed.
    static void registerLink()
    {
        // Adds to what the constructor registered, so the environment has to exist first, and its
        // destructor clears these as well. The services are made at their first use. The terminals
        // and the listener also get a dispose step to run when they are dropped.
        Registry &r = Registry::instance();
        r.registerLazySingleton<ServiceConnectionHealth>(
            [] { return std::make_unique<ServiceConnectionHealth>(); });
        r.registerLazySingleton<ServiceAppContext>(
            [] { return std::make_unique<ServiceAppContext>(); });
        r.registerLazySingleton<ServiceDevice>([] { return std::make_unique<ServiceDevice>(); });
        r.registerLazySingleton<ServiceTerminals>(
            [] { return std::make_unique<ServiceTerminals>(); },
            [](ServiceTerminals &s) { s.dispose(); });
        r.registerLazySingleton<ServiceRabbit>([] { return std::make_unique<ServiceRabbit>(); },
                                               [](ServiceRabbit &s) { s.dispose(); });
    }

    QString storagePath() const { return m_dir.filePath(QStringLiteral("storage.json")); }
    QString secretFolder() const { return m_dir.filePath(QStringLiteral("secrets")); }

    // The in-memory log.
    static QStringList messages()
    {
        // Message and error are joined by a blank, so a search finds a text in either of them. An
        // event without an error simply ends in the blank.
        QStringList list;
        for (const OutputEvent &event : di<LimitedConsoleOutput>().getCash())
            list << event.origin->message + QLatin1Char(' ')
                    + event.origin->error.value_or(QString());
        return list;
    }
    // Counts log events that contain the text, not its occurrences: an event holding it twice
    // counts once.
    static int count(const QString &text) { return int(messages().filter(text).size()); }

    TestErrorPresenter *presenterRef = nullptr;

private:
    QTemporaryDir m_dir;
};

// Makes the callback-style read wait for its answer. The result lives in a shared pointer because
// the callback may still come after the 10 s wait has given up and this function has returned. An
// empty optional means no answer came; a failed read comes back as a SecretResult.
std::optional<SecretResult> readSecret(const QString &key)
{
    auto result = std::make_shared<std::optional<SecretResult>>();
    di<SecretStore>().read(key, [result](const SecretResult &r) { *result = r; });
    if (!QTest::qWaitFor([result] { return result->has_value(); }, 10000))
        return std::nullopt;
    // The first star goes through the shared pointer, the second through the optional, which the
    // wait has shown to be filled.
    return **result;
}

} // namespace

// Each scenario builds its own services and stub servers, plays its fault, measures the way back
// with FaultRecovery, adds a row and then makes its final checks. What has to outlive the test
// function is kept in the members, and cleanup() takes it down between scenarios and between data
// rows.
class TestFaultsServices : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();

    void terminalsDownAtStart();
    void unauthorizedStorm();
    void lokiDownForLong();
    void lokiRefusesBatch();
    void sentryRateLimited();
    void corruptStoredValues_data();
    void corruptStoredValues();
    void unwritableLogFolder_data();
    void unwritableLogFolder();

private:
    // Call it before the final checks: a failed QVERIFY or QCOMPARE leaves the test function at
    // once, and the row of the very scenario that went wrong would be missing from the table.
    void add(const FaultTable::Row &row)
    {
        servicesTable().add(row);
        qInfo().noquote() << FaultTable::line(row);
    }
    // The services and the logger, the log lines shipped to pushUrl every periodMs.
    void startLogShipping(const QUrl &pushUrl, int periodMs)
    {
        // Only registers the sender and sets how it will be made. The scenario fetches it through
        // di() and calls init() itself, once the clock, the server's answers or the first log
        // lines are in place.
        m_env = std::make_unique<ServicesEnvironment>(QList<QPair<QString, QString>> {}, true);
        Registry::instance().registerLazySingleton<ServiceLogSender>([pushUrl, periodMs] {
            auto sender = std::make_unique<ServiceLogSender>();
            // The address comes from this callback, not from the settings, so the environment can
            // be made with an empty settings list.
            sender->setEndpointSource([pushUrl] {
                return ServiceLogSender::Endpoint { pushUrl, {}, {} };
            });
            sender->setPeriodMs(periodMs);
            return sender;
        });
        AppSupport::init();
    }

    std::unique_ptr<ServicesEnvironment> m_env;
    std::unique_ptr<FakeHttpServer> m_server;
    // The server that comes up in the middle of a scenario. It is a member so that it still runs
    // while the services that talk to it are being taken down.
    std::unique_ptr<FakeHttpServer> m_late;
};

// Runs after every test function and data row, also when a check failed half-way. The services are
// dropped before the servers, so that they do not shut down against peers that have already gone.
void TestFaultsServices::cleanup()
{
    // The override set by terminalsDownAtStart() refers to that function's local counters, which
    // no longer exist at this point.
    HomeViewModel::setDialogsOverride({});
    m_env.reset();
    m_late.reset();
    m_server.reset();
}

void TestFaultsServices::cleanupTestCase()
{
    const QString title = QStringLiteral("Fault suite: services, logs, reports, files");
    const QString markdown = servicesTable().markdown(title);
    qInfo().noquote() << "\n" + markdown;
    // The folder comes from the environment variable when it is set, otherwise it is `artifacts`
    // under the current directory.
    const QString dir = qEnvironmentVariable("GS_FAULTS_REPORT_DIR",
                                             QDir::current().filePath(QStringLiteral("artifacts")));
    const QString path = QDir(dir).filePath(QStringLiteral("faults-services.md"));
    // A report that cannot be written fails the run, with the path as the message.
    QVERIFY2(servicesTable().write(path, title), qPrintable(path));
}

// ---- scenarios ----

void TestFaultsServices::terminalsDownAtStart()
{
    // An empty text means the broker answers; otherwise it is the reason. Without a broker the
    // test fails by default and is skipped only on explicit request, so a missing broker is not
    // mistaken for a pass.
    const QString unreachable = BrokerLinkFixture::unreachable();
    if (!unreachable.isEmpty()) {
        if (qEnvironmentVariable("GS_SKIP_BROKER") == QLatin1String("1"))
            QSKIP("no broker (GS_SKIP_BROKER=1)");
        QFAIL(qPrintable(unreachable));
    }
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start());
    FakeAuthService auth(*m_server);
    // Nothing listens where the terminals service will be.
    const quint16 terminalsPort = FakeHttpServer::unusedPort();
    // The port is chosen before its server exists because the settings need the address now. The
    // late server has to start on this same port, and the test stops there if something else has
    // taken it meanwhile.
    const QString terminalsUrl = QStringLiteral("http://127.0.0.1:%1/terminals").arg(terminalsPort);
    m_env = std::make_unique<ServicesEnvironment>(QList<QPair<QString, QString>> {
        { QStringLiteral("services/authUrl"), m_server->url(QStringLiteral("/auth")).toString() },
        { QStringLiteral("services/terminalsUrl"), terminalsUrl },
        { QStringLiteral("auth/password"), FakeAuthService::kPassword } });
    ServicesEnvironment::registerLink();
    AppSupport::init();
    di<ServiceDevice>().init();
    LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
    LinkTestEnvironment::setPayload();

    int alertsShown = 0;
    int alertsClosed = 0;
    // Starts from the default dialogs and swaps just the two that concern the retry alert for
    // counters. The replacement ignores the retry action it is handed, so nothing here can tap the
    // button and the recovery has to come from the sequence's own timer.
    HomeViewModel::setDialogsOverride([&alertsShown, &alertsClosed] {
        HomeViewModel::Dialogs dialogs = HomeViewModel::defaultDialogs();
        dialogs.showRetryAlert = [&alertsShown](const QString &, const QString &, const QString &,
                                                std::function<void()>) {
            ++alertsShown;
        };
        dialogs.closeRetryAlert = [&alertsClosed] {
            ++alertsClosed;
        };
        return dialogs;
    });
    Registry::instance().registerLazySingleton<ServiceConnectionSequence>(
        [] { return std::make_unique<ServiceConnectionSequence>(); },
        [](ServiceConnectionSequence &s) { s.dispose(); });
    ServiceConnectionSequence &sequence = di<ServiceConnectionSequence>();
    HomeViewModel home;
    // Set before checkConfig() starts the first run, so that its failure is already timed with the
    // short delays.
    sequence.setRetryDelays(200, 800);
    home.checkConfig(); // as the first frame does
    // Three failures: 200, 400, then 800 ms waits, nobody tapping.
    QTRY_COMPARE_WITH_TIMEOUT(sequence.retryIntervalMs(), 800, 15000);
    QVERIFY(sequence.isRetryAlertShown());
    // Counts the log lines that announce the next retry. It is read before the service comes up,
    // so the number in the row belongs to the outage alone.
    const int failedConnects
        = ServicesEnvironment::count(QStringLiteral("Повтор подключения через"));

    // The service comes up; its subscribe brings the context missed meanwhile.
    m_late = std::make_unique<FakeHttpServer>();
    QVERIFY(m_late->start(terminalsPort));
    FakeTerminalsService terminals(*m_late);
    // The first token the stub authentication service gives out. Together with the single token
    // request checked below, it shows that the failed runs kept using the token they had instead
    // of logging in again each time.
    terminals.setAcceptedToken(QStringLiteral("token-1"));
    // The reply carries the real broker's address, so the listener started by this connect reaches
    // an actual broker.
    terminals.setConnectReply(LinkTestEnvironment::connectReply(
        QStringLiteral("guest"), QStringLiteral("zx41"), 240, AmqpTestBroker::host(),
        QString::number(AmqpTestBroker::port())));
    const QString marker = QStringLiteral("after the outage");
    terminals.setTaskResult(LinkTestEnvironment::context(marker));
    FaultRecovery recovery;
    // All three have to hold at once: the alert closed, no further retry waiting, and the new
    // context on screen. A context shown while a retry is still due would not count as recovered.
    const bool recovered = recovery.waitUntil(
        [&] {
            return !sequence.isRetryAlertShown() && !sequence.isRetryPending()
                && LinkTestEnvironment::currentMarker() == marker;
        },
        20000);

    FaultTable::Row row;
    row.scenario = QStringLiteral("terminals service down at start then up");
    recovery.record(row, recovered);
    row.published = 1;
    row.applied = LinkTestEnvironment::currentMarker() == marker ? 1 : 0;
    // Just one context is published here, so it is either applied or lost.
    row.lost = 1 - row.applied;
    row.note = QStringLiteral("%1 failed runs (retry 200 ms doubling to 800 ms), %2 alert, "
                              "token requests %3; from the service up")
                   .arg(failedConnects)
                   .arg(alertsShown)
                   .arg(auth.tokenRequests());
    add(row);
    QVERIFY2(recovered, "the connection sequence did not recover by itself");
    // One alert for the whole outage, closed by the success; the keep-alive runs.
    QCOMPARE(alertsShown, 1);
    QCOMPARE(alertsClosed, 1);
    QVERIFY(di<ServiceTerminals>().connectData().has_value());
    QVERIFY(di<ServiceTerminals>().isSubscriptionTimerActive());
    // The failed runs found nobody listening, so the service has seen only the connect that
    // succeeded. A second one would mean the sequence went on after its success.
    QCOMPARE(terminals.connectRequests().size(), 1);
    QCOMPARE(auth.tokenRequests(), 1);
    QVERIFY(failedConnects >= 3);
}

void TestFaultsServices::unauthorizedStorm()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start());
    FakeAuthService auth(*m_server);
    FakePayloadsService payloads(*m_server);
    payloads.addCode(QStringLiteral("CODE"), TestFixtures::rootPayload());
    FakeTerminalsService terminals(*m_server);
    terminals.setTaskResult(LinkTestEnvironment::context(QStringLiteral("storm")));
    // Accepts just the newest token the authentication stub has issued, so "stale" is refused from
    // the start. The check for an empty token refuses a request without one even while nothing has
    // been issued yet.
    const auto current = [&auth](const QString &token) {
        return !token.isEmpty() && token == auth.lastToken();
    };
    payloads.setTokenCheck(current);
    terminals.setTokenCheck(current);
    m_env = std::make_unique<ServicesEnvironment>(QList<QPair<QString, QString>> {
        { QStringLiteral("services/authUrl"), m_server->url(QStringLiteral("/auth")).toString() },
        { QStringLiteral("services/payloadsUrl"),
          m_server->url(QStringLiteral("/payloads")).toString() },
        { QStringLiteral("services/terminalsUrl"), terminals.baseUrl().toString() },
        { QStringLiteral("auth/password"), FakeAuthService::kPassword } });
    AppSupport::init();
    // The stored token has expired on the server's side.
    di<ServiceAuth>().setAuthData(AuthData::fromJson(FakeAuthService::authDataJson("stale")));

    // Both authorised clients at once, each answered 401 first.
    constexpr int kEach = 16;
    QList<RestFuture<RootPayload>> payloadCalls;
    QList<RestFuture<TaskResponse>> taskCalls;
    FaultRecovery recovery;
    TaskData task;
    task.method = ServiceTerminals::kSubscribeMethod;
    task.relativeExpiration = ServiceTerminals::kSubscribeRelativeExpiration;
    task.payload.terminalId = QStringLiteral("gs-storm");
    task.payload.componentKey = ServiceTerminals::kComponentKey;
    // Starts all 32 calls, 16 for each client, before any is awaited, so that they go out with the
    // expired token together. Awaiting inside this loop would let the first call renew the token,
    // and the others would then start with the fresh one.
    for (int i = 0; i < kEach; ++i) {
        payloadCalls << di<PayloadsRestClient>().getPayload(QStringLiteral("CODE"));
        taskCalls << di<TerminalsRestClient>().sendTask(LinkTestEnvironment::kPluginComponent, task,
                                                        true,
                                                        LinkTestEnvironment::kPluginTerminalId);
    }
    // A call that ends without a value adds nothing, so the sum reaches 32 only if each call got
    // its answer.
    int succeeded = 0;
    for (const auto &call : payloadCalls)
        succeeded += await(call, 20000).value ? 1 : 0;
    for (const auto &call : taskCalls)
        succeeded += await(call, 20000).value ? 1 : 0;
    recovery.stop();
    // Each call should have gone out once with the expired token. More than 32 would mean a repeat
    // still carried it; fewer would mean some calls already started with the new token, and the
    // storm was smaller than the row says.
    const int unauthorized = int(std::count_if(
        m_server->requests().cbegin(), m_server->requests().cend(),
        [](const FakeRequest &r) { return r.bearerToken() == QLatin1String("stale"); }));

    FaultTable::Row row;
    row.scenario = QStringLiteral("401 storm (%1 requests)").arg(2 * kEach);
    // Answers alone are not enough: the 32 refusals must also have shared a single token request.
    recovery.record(row, succeeded == 2 * kEach && auth.tokenRequests() == 1);
    row.note = QStringLiteral("answered 401: %1; token requests %2; succeeded %3; from the "
                              "storm to the last answer")
                   .arg(unauthorized)
                   .arg(auth.tokenRequests())
                   .arg(succeeded);
    add(row);
    QCOMPARE(unauthorized, 2 * kEach);
    QCOMPARE(succeeded, 2 * kEach);
    QCOMPARE(auth.tokenRequests(), 1);
    // The renewed token has also replaced the expired one in the service, so later requests start
    // with it.
    QCOMPARE(di<ServiceAuth>().accessToken(), std::optional<QString>(QStringLiteral("token-1")));
}

void TestFaultsServices::lokiDownForLong()
{
    // Nothing listens where Loki will be.
    const quint16 lokiPort = FakeHttpServer::unusedPort();
    // Loki's address is fixed while its port is still closed; the server started later has to take
    // the same port.
    const QUrl pushUrl(QStringLiteral("http://127.0.0.1:%1").arg(lokiPort)
                       + FakeLokiService::kPushPath);
    startLogShipping(pushUrl, 20);
    // Shared with the clock source, which outlives this function until the clean-up.
    const auto now = std::make_shared<qint64>(
        QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch() * 1000);
    // From here the program's time moves only when the loop below adds to it: 3000 steps of 36 s
    // make 108,000 s, which is 30 hours. Set before the sender's init(), so the sender does not
    // start on the real time. The waits in this test still take real milliseconds.
    UtilsClock::setSource([now] { return *now; });
    ServiceLogSender &sender = di<ServiceLogSender>();
    QSignalSpy finished(&sender, &ServiceLogSender::sendFinished);
    sender.init();

    // 30 hours of a line every 36 s (simulated), the sender failing in between.
    constexpr int kLines = 3000;
    // The highest values seen, sampled after each line. The size at the end alone would not show
    // whether the queue had gone over its cap on the way.
    qsizetype mostQueued = 0;
    qsizetype mostBytes = 0;
    for (int i = 0; i < kLines; ++i) {
        di<Logger>().info(QStringLiteral("line %1 ").arg(i) + QString(200, QLatin1Char('x')));
        *now += 36 * kSecond;
        mostQueued = qMax(mostQueued, sender.queue().size());
        mostBytes = qMax(mostBytes, sender.queueBytes());
        if (i % 500 == 0)
            QTest::qWait(30); // the sender's timer runs (and fails) meanwhile
    }
    // Still down for a few more sends, backing off.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 4, 10000);
    // The signal's first argument tells whether the send succeeded. One success here would mean
    // that something else answers on the port, and the outage was none.
    for (const QList<QVariant> &result : std::as_const(finished))
        QVERIFY(!result.first().toBool());
    // Read before Loki comes back, so it holds the loss of the outage itself.
    const qint64 dropped = sender.droppedCount();

    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start(lokiPort));
    FakeLokiService loki(*m_server);
    FaultRecovery recovery;
    // Looks at the latest result only, as the list still begins with the failures of the outage.
    const bool delivered = recovery.waitUntil(
        [&] { return !finished.isEmpty() && finished.last().first().toBool(); }, 20000);
    const QStringList pushed = loki.pushedLines();
    const QString newest = QStringLiteral("line %1 ").arg(kLines - 1);
    // Picks out this test's own numbered lines; what the program itself logs is shipped too and
    // must not be counted as backlog.
    const int backlog
        = int(pushed.filter(QRegularExpression(QStringLiteral("^line \\d+ "))).size());

    FaultTable::Row row;
    row.scenario = QStringLiteral("Loki down 30 h (simulated) then back");
    // A successful send is not enough: the newest line has to be among what arrived.
    recovery.record(row, delivered && !pushed.filter(newest).isEmpty());
    row.published = kLines;
    row.applied = backlog;
    row.note = QStringLiteral("queue at most %1 lines / %2 KiB (cap %3 / %4 KiB); dropped "
                              "oldest %5; backlog sent %6 lines; from Loki back")
                   .arg(mostQueued)
                   .arg(mostBytes / 1024)
                   .arg(ServiceLogSender::kMaxQueue)
                   .arg(ServiceLogSender::kMaxQueueBytes / 1024)
                   .arg(dropped)
                   .arg(backlog);
    add(row);
    QVERIFY(row.recovered);
    // Bounded while down: the cap holds (one over while a line joins), by count and bytes.
    QVERIFY(mostQueued <= ServiceLogSender::kMaxQueue + 1);
    QVERIFY(mostBytes <= ServiceLogSender::kMaxQueueBytes);
    // What the cap cannot hold of the 3000 lines must show in the counter. It is a lower bound
    // because lines the program logs itself also take places in the queue and push out more.
    QVERIFY(dropped >= kLines - ServiceLogSender::kMaxQueue - 1);
    // The backlog went in one piece: what the queue held, the newest lines, in order.
    QVERIFY(backlog >= ServiceLogSender::kMaxQueue - 20);
    // The very first line is gone, so room was made by dropping from the old end.
    QVERIFY(pushed.filter(QStringLiteral("line 0 ")).isEmpty());
    QCOMPARE(
        pushed.filter(QRegularExpression(QStringLiteral("^line \\d+ "))).last().left(newest.size()),
        newest);
    // What was dropped is told, once the store takes lines again.
    QVERIFY(!pushed.filter(QStringLiteral("Очередь логов переполнена, отброшено")).isEmpty());
}

void TestFaultsServices::lokiRefusesBatch()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start());
    FakeLokiService loki(*m_server);
    const QUrl pushUrl = loki.pushUrl();
    startLogShipping(pushUrl, 50);
    ServiceLogSender &sender = di<ServiceLogSender>();
    QSignalSpy finished(&sender, &ServiceLogSender::sendFinished);
    // The refusal is set before the sender starts, so its first push is sure to meet it.
    loki.setFailureStatus(400);
    // Logged before init(), so that it belongs to the first push. The checks below rely on that:
    // they look for it in the first push and search the pushes after it for a repeat.
    di<Logger>().info(QStringLiteral("refused line"));
    sender.init();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.last().first().toBool(), false);
    // Ends the refusals, so that a second attempt with the same lines would now be accepted and
    // would show up among the pushed lines.
    loki.setFailureStatus(0);
    FaultRecovery recovery;
    di<Logger>().info(QStringLiteral("later line"));
    QTRY_VERIFY_WITH_TIMEOUT(!loki.pushedLines().filter(QStringLiteral("later line")).isEmpty(),
                             5000);
    recovery.stop();
    // A few more rounds: the refused batch never comes back.
    const qsizetype rounds = finished.size();
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= rounds + 3, 5000);
    int sentAgain = 0;
    // pushes() also keeps the requests that were refused, while pushedLines() holds the lines that
    // were taken in. The first push is therefore left out here, as it is the refused one itself.
    for (const FakeRequest &push : loki.pushes().mid(1))
        sentAgain += push.body.contains("refused line") ? 1 : 0;

    FaultTable::Row row;
    row.scenario = QStringLiteral("Loki 400");
    recovery.record(row, sentAgain == 0 && loki.pushes().first().body.contains("refused line"));
    row.note = QStringLiteral("batch dropped (%1 lines), sent again %2 times; pushes %3; from "
                              "the refusal to the next line delivered")
                   .arg(sender.droppedCount())
                   .arg(sentAgain)
                   .arg(loki.pushes().size());
    add(row);
    QVERIFY(row.recovered);
    // At least one, not exactly one: the refused batch may hold lines the program logged at its
    // start beside the test's own.
    QVERIFY(sender.droppedCount() >= 1);
    QVERIFY(loki.pushedLines().filter(QStringLiteral("refused line")).isEmpty());
    // One refused batch leaves a single line about it in the log, even after the further sends.
    QCOMPARE(ServicesEnvironment::count(QStringLiteral("Логи отклонены loki")), 1);
}

void TestFaultsServices::sentryRateLimited()
{
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start());
    FakeSentryService sentry(*m_server);
    m_env = std::make_unique<ServicesEnvironment>(QList<QPair<QString, QString>> {});
    AppSupport::init();
    // Both clocks are played: the wall clock jumps, the monotonic one only moves on.
    const auto wall = std::make_shared<qint64>(
        QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000);
    // Starts far away from the wall clock's value, so a limit worked out on one clock and compared
    // with the other would stand out.
    const auto steady = std::make_shared<qint64>(1000 * kSecond);
    UtilsClock::setSource([wall] { return *wall; });
    UtilsClock::setSteadySource([steady] { return *steady; });
    SentryClient client;
    SentryOptions options;
    options.dsn = sentry.dsn();
    QVERIFY(client.start(options));
    // Reports are sent in the background, so events may be counted only after this wait; it gives
    // false when something is still pending after 5 s.
    const auto drained = [&client] {
        return QTest::qWaitFor([&client] { return client.pendingCount() == 0; }, 5000);
    };

    // Queued for a single request: the first report gets the 429, and later ones the stub's usual
    // answer.
    m_server->enqueue("POST", QStringLiteral("/api/1/envelope/"),
                      FakeReply::json(QJsonObject {}, 429).withHeader("Retry-After", "60"));
    // An empty result means the client did not take the report; that is how the held-back ones are
    // counted below.
    QVERIFY(!client.captureMessage(QStringLiteral("first")).isEmpty());
    QVERIFY(drained());
    QCOMPARE(sentry.eventCount(), 1); // the one answered 429
    QVERIFY(client.rateLimiter().isLimited(SentryClient::kEventCategory, *steady));
    // How long the client holds reports back, on the monotonic clock.
    const qint64 holdMs
        = (client.rateLimiter().limitedUntil(SentryClient::kEventCategory) - *steady) / 1000;

    // Within the minute, whatever the wall clock does, nothing goes out.
    int heldBack = 0;
    // First the step of the monotonic clock, then the extra jump of the wall clock. The monotonic
    // steps reach 10, 30 and 59 s, all within the 60 s limit. The wall clock goes 2 h ahead and
    // then 4 h back, which leaves it 2 h behind.
    const QList<QPair<qint64, qint64>> moves {
        { 10 * kSecond, 2 * kHourMicros }, // the wall clock jumps ahead
        { 20 * kSecond, -4 * kHourMicros }, // ... and back, behind
        { 29 * kSecond, 0 },
    };
    // A limit measured on the wall clock would be over at the first move, two hours ahead, and
    // this report would go out. Waiting for the queue each time makes sure that such a report
    // reaches the stub before the events are counted.
    for (const auto &[steadyStep, wallStep] : moves) {
        *steady += steadyStep;
        *wall += steadyStep + wallStep;
        heldBack += client.captureMessage(QStringLiteral("during")).isEmpty() ? 1 : 0;
        QVERIFY(drained());
    }
    // The stub also counted the first event, the one it answered with 429, so that one is taken
    // off.
    const int duringWindow = sentry.eventCount() - 1;
    // Just past the minute on the monotonic clock: reports go again.
    *steady += 2 * kSecond;
    *wall += 2 * kSecond;
    // The monotonic clock now stands at 59 + 2 = 61 s after the refusal.
    QVERIFY(!client.captureMessage(QStringLiteral("after")).isEmpty());
    QVERIFY(drained());
    // Two events in all, the first and this one: the reports held back were given up, not saved
    // and sent later.
    const bool sentAfter
        = sentry.eventCount() == 2 && sentry.envelopes().last().body.contains("after");

    FaultTable::Row row;
    row.scenario = QStringLiteral("Sentry 429 (Retry-After 60 s)");
    row.recovered = heldBack == int(moves.size()) && duringWindow == 0 && sentAfter;
    // Not a measured time, since the minute passes only on the simulated clock: a hold of
    // 60,000,000 microseconds is written as 60,000 ms.
    row.recoveryMs = row.recovered ? holdMs : -1;
    row.note = QStringLiteral("recovery: the hold on the simulated monotonic clock; wall clock "
                              "jumped +2 h and -2 h; held "
                              "back %1, sent during the limit %2, sent after %3")
                   .arg(heldBack)
                   .arg(duringWindow)
                   .arg(sentAfter ? QStringLiteral("yes") : QStringLiteral("no"));
    add(row);
    QCOMPARE(heldBack, int(moves.size()));
    QCOMPARE(duringWindow, 0);
    QVERIFY(sentAfter);
}

void TestFaultsServices::corruptStoredValues_data()
{
    // Raw bytes for the three files, then a text that the log must contain after the start. The
    // first row spoils the files as a whole; the second keeps both JSON files readable and spoils
    // the values in them.
    QTest::addColumn<QByteArray>("storage");
    QTest::addColumn<QByteArray>("secrets");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("storageLine");
    // The length is given because the data starts with a zero byte, where the constructor without
    // a length would stop. The 32 bytes are two stray ones and 30 characters of JSON that breaks
    // off after the colon.
    QTest::newRow("damaged files") << QByteArray("\x00\xff{\"ServicePayloads.keyPayload\":", 32)
                                   << QByteArray("\x89PNG garbage {{{") << QByteArray("short key")
                                   << QStringLiteral("starting empty");
    // Readable files whose values are not: a payload that is not JSON, a terminal id that is
    // not a text, secrets that do not decrypt.
    QTest::newRow("damaged values")
        << QByteArray(
               R"({"ServicePayloads.keyPayload":"{not json","ServiceTerminals.keyTerminalId":42})")
        << QByteArray(
               R"({"ServiceAuth.keyStorageAuthData":"AAAA","ServiceTerminals.keyStorage":"!!"})")
        << QByteArray(32, 'k') << QStringLiteral("Сохранённый payload не читается");
}

void TestFaultsServices::corruptStoredValues()
{
    QFETCH(QByteArray, storage);
    QFETCH(QByteArray, secrets);
    QFETCH(QByteArray, key);
    QFETCH(QString, storageLine);
    m_env = std::make_unique<ServicesEnvironment>(QList<QPair<QString, QString>> {});
    ServicesEnvironment::registerLink();
    // Gives false when the file was not written in full, so that a badly prepared test stops here
    // and does not pass on files that were never damaged.
    const auto plant = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Used just for its paths, so that the bytes land where the program's own store will look for
    // them.
    const SecretFileStore files(m_env->secretFolder());
    // The files go in after the environment has made its folder and before AppSupport::init(), so
    // the services meet the damage at their first read.
    QVERIFY(plant(m_env->storagePath(), storage));
    QVERIFY(plant(files.dataFilePath(), secrets));
    QVERIFY(plant(files.keyFilePath(), key));

    // The start, in the program's order: storage, token, device, payload, session.
    FaultRecovery recovery;
    AppSupport::init();
    // The stored token is read in the background, so the test waits for the callback before it
    // goes on to the next step of the start.
    bool authReady = false;
    di<ServiceAuth>().init([&authReady] { authReady = true; });
    QTRY_VERIFY(authReady);
    di<ServiceDevice>().init();
    di<ServicePayloads>().init();
    LinkTestEnvironment::initTerminals(di<ServiceTerminals>());
    recovery.stop();

    // Defaults everywhere, and the store works again.
    const bool defaults = !di<ServiceAuth>().hasAuthData() && !di<ServicePayloads>().data()
        && !di<ServiceTerminals>().connectData() && !di<ServiceTerminals>().terminalId().isEmpty();
    // Collected before the new token is stored, so the text comes from the start alone. It is also
    // the message of the checks below, which then show what the program did log.
    const QString problems = ServicesEnvironment::messages().join(QLatin1Char('\n'));
    const bool logged = problems.contains(storageLine);
    // Starting with defaults is only half of it: a new token is saved and read back, to show that
    // the damaged secrets file does not block later writes.
    di<ServiceAuth>().setAuthData(AuthData::fromJson(FakeAuthService::authDataJson("fresh")));
    di<ToolsStorage>().flush();
    const std::optional<SecretResult> stored = readSecret(ServiceAuth::kKeyStorageAuthData);
    // No answer, an answer with an error and a value without the new token all count as unusable.
    const bool usable = stored && stored->isOk() && stored->value.contains(QLatin1String("fresh"));

    FaultTable::Row row;
    row.scenario = QStringLiteral("corrupt stored values at start (%1)")
                       .arg(QString::fromLatin1(QTest::currentDataTag()));
    recovery.record(row, defaults && logged && usable);
    row.note = QStringLiteral("started with defaults %1, logged %2, store usable after %3; "
                              "log lines %4; recovery: the start itself")
                   .arg(defaults ? QStringLiteral("yes") : QStringLiteral("no"),
                        logged ? QStringLiteral("yes") : QStringLiteral("no"),
                        usable ? QStringLiteral("yes") : QStringLiteral("no"))
                   .arg(di<LimitedConsoleOutput>().getCash().size());
    add(row);
    QVERIFY2(defaults, qPrintable(problems));
    QVERIFY2(logged, qPrintable(problems));
    QVERIFY(usable);
    // The terminal id is this screen's own again, and kept.
    QVERIFY(!QUuid::fromString(di<ServiceTerminals>().terminalId()).isNull());
    QCOMPARE(di<ToolsStorage>().getString(ServiceTerminals::kKeyTerminalId),
             di<ServiceTerminals>().terminalId());
}

void TestFaultsServices::unwritableLogFolder_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("at start") << true;
    QTest::newRow("while running") << false;
}

void TestFaultsServices::unwritableLogFolder()
{
    QFETCH(bool, atStart);
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->start());
    FakeLokiService loki(*m_server);
    const QUrl pushUrl = loki.pushUrl();
    startLogShipping(pushUrl, 20);
    // As root a folder's permissions stop nothing: the folder becomes a plain file instead,
    // which nobody can write into.
    const QString documents = AppPaths::documentsFolder();
    // The folder has to go first, because a file cannot be created where a directory stands. The
    // file is closed on return and stays behind, empty, in the folder's place.
    const auto block = [documents] {
        QDir(documents).removeRecursively();
        QFile blocker(documents);
        return blocker.open(QIODevice::WriteOnly);
    };
    // Also does its work when nothing is blocked: removing a missing file or a folder this way
    // just fails, and mkpath() accepts a folder that exists. So it serves both to prepare the
    // second data row and to clear up after either.
    const auto unblock = [documents] {
        QFile::remove(documents);
        QDir().mkpath(documents);
    };
    // Done before the file output is registered, so in the first row the output never finds a
    // usable folder.
    if (atStart)
        QVERIFY(block());
    else
        unblock();
    LoggerSetup::registerLogger(true); // the file output on, shipping kept
    ServiceLogSender &sender = di<ServiceLogSender>();
    QSignalSpy finished(&sender, &ServiceLogSender::sendFinished);
    sender.init();

    constexpr int kLines = 40;
    FaultRecovery recovery;
    // Covers just the loop, so that neither the start of the logger nor the test's own printing is
    // searched for failures. If a check inside the loop fails, the destructor gives the output
    // back.
    StdoutCapture capture;
    for (int i = 0; i < kLines; ++i) {
        if (!atStart && i == kLines / 2)
            QVERIFY(block());
        di<Logger>().info(QStringLiteral("kept line %1").arg(i));
    }
    const QString printed = capture.stop();
    // Puts the folder back before the waiting and the checks, so a failure there does not leave a
    // plain file in its place for the next data row.
    unblock();
    const QString last = QStringLiteral("kept line %1").arg(kLines - 1);
    // Waits for the last line only, as it is the end of what this loop has to ship; the count
    // below tells whether the others came too.
    QTRY_VERIFY_WITH_TIMEOUT(!loki.pushedLines().filter(last).isEmpty(), 5000);
    recovery.stop();
    const int inMemory = ServicesEnvironment::count(QStringLiteral("kept line"));
    const int shipped = int(loki.pushedLines().filter(QStringLiteral("kept line")).size());
    // Both rows expect exactly one: 40 lines fail to reach the file in the first and 20 in the
    // second, yet the failure is to be printed once and not for each line.
    const int fileFailures = int(printed.count(QStringLiteral("Error while")));

    FaultTable::Row row;
    row.scenario = QStringLiteral("unwritable log folder (%1)")
                       .arg(QString::fromLatin1(QTest::currentDataTag()));
    row.published = kLines;
    row.applied = inMemory;
    // The time to the last shipped line counts as recovery only when the other two places, memory
    // and Loki, each hold all 40 lines.
    recovery.record(row, fileFailures == 1 && inMemory == kLines && shipped == kLines);
    row.note = QStringLiteral("file failure printed %1 times; lines in memory %2, shipped %3; "
                              "recovery: to the last line shipped")
                   .arg(fileFailures)
                   .arg(inMemory)
                   .arg(shipped);
    add(row);
    QCOMPARE(fileFailures, 1);
    QCOMPARE(inMemory, kLines);
    QCOMPARE(shipped, kLines);
}

// The test class is defined in a .cpp with Q_OBJECT, so the code that moc makes for it has to be
// included below, after the class.
GS_TEST_MAIN(TestFaultsServices)
#include "tst_FaultsServices.moc"
