// The start-up connection sequence with scripted steps: the order of the steps, the
// connection dialog without a payload, a failed step logged, reported, retried by itself with
// a doubling wait and shown once in the retry alert, the alert's button, and a screen that
// goes away while a step is under way.
#include "ErrorReporter.h"
#include "LinkTestEnvironment.h"
#include "SequenceScript.h"
#include "ServiceConnectionSequence.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

namespace {
// Records what the sequence reports.
class RecordingReporter : public ErrorReporter
{
public:
    QStringList captured;
    void captureException(const QString &typeName, const QString &text, const QString &) override
    {
        captured << typeName + QLatin1Char(':') + text;
    }
    void captureFailedRequest(const FailedRequestReport &) override { }
};

using Script = SequenceScript;
} // namespace

class TestServiceConnectionSequence : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<LinkTestEnvironment>();
        m_script = Script();
        m_screen = std::make_unique<QObject>();
        m_sequence = std::make_unique<ServiceConnectionSequence>(m_script.steps());
    }
    void cleanup()
    {
        m_sequence.reset();
        m_screen.reset();
        m_env.reset();
    }

    void noPayloadAsksForTheConnectionDialog()
    {
        m_script.payload = false;
        QSignalSpy asked(m_sequence.get(), &ServiceConnectionSequence::connectDialogNeeded);
        m_sequence->start(m_screen.get());
        QCOMPARE(asked.count(), 1);
        QVERIFY(m_script.calls.isEmpty()); // no network call at all
        QVERIFY(!m_sequence->isRetryPending());
    }

    void sequenceInOrder_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("token held") << true << QStringList { "connect", "subscribe" };
        QTest::newRow("token fetched first")
            << false << QStringList { "token", "connect", "subscribe" };
    }
    void sequenceInOrder()
    {
        QFETCH(bool, token);
        QFETCH(QStringList, calls);
        m_script.token = token;
        QSignalSpy alerts(m_sequence.get(), &ServiceConnectionSequence::retryAlertNeeded);
        m_sequence->start(m_screen.get());
        QTRY_COMPARE(m_script.calls, calls);
        QCOMPARE(alerts.count(), 0);
        QVERIFY(!m_sequence->isRetryPending());
    }

    void failureLogsReportsAndRetries_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("token") << false << "token"
                               << "Failed get new token";
        QTest::newRow("connect") << true << "connect"
                                 << "Failed connect to terminals";
        QTest::newRow("subscribe") << true << "subscribe"
                                   << "Failed subscribe to updates";
    }
    void failureLogsReportsAndRetries()
    {
        QFETCH(bool, token);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        RecordingReporter *recorded = registerReporter();
        m_script.token = token;
        m_script.fails << failing;
        QSignalSpy alerts(m_sequence.get(), &ServiceConnectionSequence::retryAlertNeeded);
        m_sequence->start(m_screen.get());
        QTRY_COMPARE(alerts.count(), 1);
        // The error's text goes to the alert's debug area.
        QCOMPARE(alerts.at(0).at(0).toString(), QStringLiteral("boom ") + failing);
        QCOMPARE(recorded->captured, QStringList { "std::runtime_error:boom " + failing });
        QVERIFY(loggedError(message, QStringLiteral("boom ") + failing));
        QCOMPARE(m_script.calls.last(), failing); // stops at the failing step

        // The button starts again from the payload check; it now goes through.
        m_script.fails.clear();
        m_script.token = true;
        m_script.calls.clear();
        m_sequence->retryFromAlert();
        QTRY_COMPARE(m_script.calls, (QStringList { "connect", "subscribe" }));
        QCOMPARE(alerts.count(), 1);
        QVERIFY(!m_sequence->isRetryAlertShown());
    }

    void failedSequenceRetriesByItselfWithBackoff()
    {
        m_script.fails << QStringLiteral("connect");
        QSignalSpy alerts(m_sequence.get(), &ServiceConnectionSequence::retryAlertNeeded);
        QSignalSpy closes(m_sequence.get(), &ServiceConnectionSequence::retryAlertCloseNeeded);
        // The program's pace first: 5 s, then doubling.
        m_sequence->start(m_screen.get());
        QTRY_COMPARE(alerts.count(), 1);
        QVERIFY(m_sequence->isRetryPending());
        QCOMPARE(m_sequence->retryIntervalMs(), 5000);
        QVERIFY(m_sequence->isRetryAlertShown());
        QVERIFY(m_env->messages(LogLevel::Info)
                    .contains(QStringLiteral("[HomeViewModel.scheduleRetry] Повтор подключения "
                                             "через [5000] мс")));

        // Shortened, the waits double up to the ceiling while the one alert stays up.
        m_sequence->setRetryDelays(1000, 2500);
        QList<int> waits;
        for (int i = 0; i < 4; ++i) {
            m_sequence->start(m_screen.get()); // as the pending retry would
            QTRY_VERIFY(m_sequence->isRetryPending()); // failed again, the next retry armed
            waits << m_sequence->retryIntervalMs();
        }
        QCOMPARE(waits, (QList<int> { 1000, 2000, 2500, 2500 }));
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(closes.count(), 0);

        // The timer alone brings it back once the terminals service answers.
        m_script.fails.clear();
        m_script.calls.clear();
        QTRY_COMPARE_WITH_TIMEOUT(m_script.calls, (QStringList { "connect", "subscribe" }), 5000);
        QTRY_COMPARE(closes.count(), 1);
        QVERIFY(m_env->messages(LogLevel::Info)
                    .contains(QStringLiteral("[HomeViewModel.succeeded] Подключение "
                                             "восстановлено, окно повтора закрыто")));
        QVERIFY(!m_sequence->isRetryAlertShown());
        QVERIFY(!m_sequence->isRetryPending());
        QCOMPARE(alerts.count(), 1);

        // A later failure starts again from the first wait.
        m_script.fails << QStringLiteral("subscribe");
        m_sequence->start(m_screen.get());
        QTRY_COMPARE(alerts.count(), 2);
        QCOMPARE(m_sequence->retryIntervalMs(), 1000);
    }

    void retryButtonRunsAtOnceAndReplacesTheTimer()
    {
        m_script.fails << QStringLiteral("connect");
        QSignalSpy alerts(m_sequence.get(), &ServiceConnectionSequence::retryAlertNeeded);
        QSignalSpy closes(m_sequence.get(), &ServiceConnectionSequence::retryAlertCloseNeeded);
        m_sequence->setRetryDelays(60000, 60000);
        m_sequence->start(m_screen.get());
        QTRY_COMPARE(alerts.count(), 1);
        QVERIFY(m_sequence->isRetryPending());
        m_script.fails.clear();
        m_script.calls.clear();
        m_sequence->retryFromAlert(); // the button (which closed the alert)
        QTRY_COMPARE(m_script.calls, (QStringList { "connect", "subscribe" }));
        QVERIFY(!m_sequence->isRetryPending());
        QVERIFY(!m_sequence->isRetryAlertShown());
        // The button's alert is gone already: nothing to close.
        QCOMPARE(closes.count(), 0);
    }

    void noAlertOnceTheScreenIsGone()
    {
        m_script.token = false;
        m_script.fails << QStringLiteral("token") << QStringLiteral("connect");
        // The token answers once the screen has gone.
        RestPromise<bool> token;
        ServiceConnectionSequence::Steps steps = m_script.steps();
        steps.getNewToken = [this, token] {
            m_script.calls << QStringLiteral("token");
            return token.future();
        };
        m_sequence->setSteps(steps);
        QSignalSpy alerts(m_sequence.get(), &ServiceConnectionSequence::retryAlertNeeded);
        m_sequence->start(m_screen.get());
        RecordingReporter *recorded = registerReporter();
        m_screen.reset(); // the failure arrives after the screen went away
        token.failWith(std::runtime_error("boom token"));
        // Still logged and reported; only the alert has nowhere to go, and nothing retries.
        QTRY_COMPARE(recorded->captured, QStringList { "std::runtime_error:boom token" });
        QVERIFY(loggedError(QStringLiteral("Failed get new token"), QStringLiteral("boom token")));
        QCOMPARE(alerts.count(), 0);
        QVERIFY(!m_sequence->isRetryPending());
        QCOMPARE(m_script.calls, QStringList { "token" });
    }

    void pendingRetryIsDroppedWhenTheScreenGoes()
    {
        m_script.fails << QStringLiteral("connect");
        m_sequence->setRetryDelays(50, 50);
        m_sequence->start(m_screen.get());
        QTRY_VERIFY(m_sequence->isRetryPending());
        m_screen.reset();
        QVERIFY(!m_sequence->isRetryPending());
        m_script.calls.clear();
        QTest::qWait(200);
        QVERIFY(m_script.calls.isEmpty());

        // A new screen starts with a streak of its own: its first failure asks for the alert.
        QSignalSpy alerts(m_sequence.get(), &ServiceConnectionSequence::retryAlertNeeded);
        QObject screen;
        m_sequence->start(&screen);
        QTRY_COMPARE(alerts.count(), 1);
        QCOMPARE(m_sequence->retryIntervalMs(), 50);
    }

private:
    RecordingReporter *registerReporter()
    {
        auto reporter = std::make_unique<RecordingReporter>();
        RecordingReporter *recorded = reporter.get();
        Registry::instance().registerSingleton<ErrorReporter>(std::move(reporter));
        return recorded;
    }
    // An error line with this message and the error's text, under the caller the line had
    // before the sequence left the home screen's view-model.
    bool loggedError(const QString &message, const QString &error) const
    {
        for (const OutputEvent &event : m_env->capture->events) {
            if (event.level == LogLevel::Error
                && event.origin->message == QStringLiteral("[HomeViewModel.fail] ") + message
                && event.origin->error.value_or(QString()).contains(error))
                return true;
        }
        return false;
    }

    Script m_script;
    std::unique_ptr<LinkTestEnvironment> m_env;
    std::unique_ptr<QObject> m_screen;
    std::unique_ptr<ServiceConnectionSequence> m_sequence;
};

GS_TEST_MAIN(TestServiceConnectionSequence)
#include "tst_ServiceConnectionSequence.moc"
