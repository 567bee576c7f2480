/*
 * Drives the debug service through the registry and checks its effects where other code would meet
 * them: in the key-value store, the static slow-request settings, the registered log outputs and
 * the log file. Each case gets its own service, created lazily at the first
 * di<ServicePlumeDebug>(), so a test can fill the store before or after the service exists. The
 * slow-request and log-file cases call the service and then read SlowRequestSettings or
 * LoggerSetup, since the getters alone would not show that a value took effect.
 */
#include "AppSupport.h"
#include "LimitedFileOutput.h"
#include "Log.h"
#include "LoggerSetup.h"
#include "Registry.h"
#include "ServicePlumeDebug.h"
#include "SlowRequestSettings.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsStorage.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestServicePlumeDebug : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Both files go before setupSupportDI(), so nothing set up there can pick up log text or
        // settings left by an earlier case.
        QFile::remove(LimitedFileOutput::defaultFilePath());
        // Every case starts from an empty store.
        QFile::remove(ToolsStorage::defaultFilePath());
        setupSupportDI({});
        AppSupport::init();
        Registry::instance().registerLazySingleton<ServicePlumeDebug>(
            [] { return std::make_unique<ServicePlumeDebug>(); });
        // These settings are reached through static calls and do not live in the registry, so a
        // registry reset would not clear them. They are reset before and after each case.
        SlowRequestSettings::reset();
    }

    void cleanup()
    {
        SlowRequestSettings::reset();
        Registry::instance().reset();
    }

    void startupLockHidesTheIcon()
    {
        // The stored flag is true, yet isDebugEnabled() stays false while the startup lock holds.
        // Clearing the lock reveals the flag and must signal the change once, with no write to the
        // store in between.
        ServicePlumeDebug &debug = di<ServicePlumeDebug>();
        di<ToolsStorage>().putBool(ServicePlumeDebug::kKeyDebugEnabled, true);
        QVERIFY(debug.isStartupLocked());
        QVERIFY(!debug.isDebugEnabled());
        QSignalSpy spy(&debug, &ServicePlumeDebug::debugEnabledChanged);
        debug.clearStartupLock();
        QCOMPARE(spy.count(), 1);
        QVERIFY(debug.isDebugEnabled());
        debug.setDebugEnabled(false);
        QVERIFY(!debug.isDebugEnabled());
        QVERIFY(!di<ToolsStorage>().getBool(ServicePlumeDebug::kKeyDebugEnabled));
    }

    void slowRequests_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("ms");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("delay");
        // A delay needs all of these: the switch on, a fragment that is not empty and occurs in
        // the address in any case, and text that reads as a whole number above zero. The rows
        // after the first two break one condition each and expect 0.
        QTest::newRow("fragment in any case") << true << "terminals"
                                              << "1500"
                                              << "http://h/api/TERMINALS/connect" << 1500;
        QTest::newRow("fragment typed in capitals") << true << "TermInals"
                                                    << "1500"
                                                    << "http://h/terminals/x" << 1500;
        QTest::newRow("other address") << true << "terminals"
                                       << "1500"
                                       << "http://h/auth" << 0;
        QTest::newRow("switch off") << false << "terminals"
                                    << "1500"
                                    << "http://h/terminals" << 0;
        QTest::newRow("zero") << true << "terminals"
                              << "0"
                              << "http://h/terminals" << 0;
        // The whole text has to be a number: "1,5s" gives 0, not 1 or 15.
        QTest::newRow("not a number") << true << "terminals"
                                      << "1,5s"
                                      << "http://h/terminals" << 0;
        QTest::newRow("empty ms") << true << "terminals"
                                  << ""
                                  << "http://h/terminals" << 0;
        QTest::newRow("empty fragment") << true << ""
                                        << "1500"
                                        << "http://h/terminals" << 0;
    }

    void slowRequests()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, fragment);
        QFETCH(QString, ms);
        QFETCH(QString, address);
        QFETCH(int, delay);
        ServicePlumeDebug &debug = di<ServicePlumeDebug>();
        // Set in an order where the last setter is the one that completes the rule.
        debug.setSlowRequestsUrl(fragment);
        debug.setSlowRequestsMs(ms);
        debug.setSlowRequests(enabled);
        // The rule may come out as 0, but the getters still return the text as typed. With "1,5s"
        // the delay is 0 and getSlowRequestsMs() is still "1,5s".
        QCOMPARE(SlowRequestSettings::delayFor(QUrl(address)), delay);
        QCOMPARE(debug.getSlowRequestsUrl(), fragment);
        QCOMPARE(debug.getSlowRequestsMs(), ms);
        QCOMPARE(debug.isSlowRequests(), enabled);
    }

    void eachSetterRecomputes()
    {
        ServicePlumeDebug &debug = di<ServicePlumeDebug>();
        // Walks the rule through its states: switch and fragment without a time give 0, adding
        // "200" gives 200, and clearing the fragment takes both the time and the fragment back out
        // of the shared settings.
        debug.setSlowRequests(true);
        debug.setSlowRequestsUrl(QStringLiteral("auth"));
        QCOMPARE(SlowRequestSettings::slowRequestsMs(), 0);
        debug.setSlowRequestsMs(QStringLiteral("200"));
        QCOMPARE(SlowRequestSettings::slowRequestsMs(), 200);
        QCOMPARE(SlowRequestSettings::slowRequestsUrl(), QStringLiteral("auth"));
        debug.setSlowRequestsUrl(QString());
        QCOMPARE(SlowRequestSettings::slowRequestsMs(), 0);
        QCOMPARE(SlowRequestSettings::slowRequestsUrl(), QString());
    }

    void storedSlowSettingsWaitForASetter()
    {
        // The keys are written before the service exists. The address contains "x", so applying
        // the stored values on construction would give 10. The expected 0 shows that creating the
        // service leaves the shared settings alone.
        di<ToolsStorage>().putBool(ServicePlumeDebug::kKeySlowRequests, true);
        di<ToolsStorage>().putString(ServicePlumeDebug::kKeySlowRequestsUrl, QStringLiteral("x"));
        di<ToolsStorage>().putString(ServicePlumeDebug::kKeySlowRequestsMs, QStringLiteral("10"));
        di<ServicePlumeDebug>();
        QCOMPARE(SlowRequestSettings::delayFor(QUrl(QStringLiteral("http://x/"))), 0);
    }

    void switchWritesTheLogFile()
    {
        ServicePlumeDebug &debug = di<ServicePlumeDebug>();
        QVERIFY(!debug.isSavedLogsInFile());
        // Logged while no file output is registered. It is still expected in the file, so
        // switching on has to carry over earlier lines as well as new ones.
        logI(QStringLiteral("before the switch"));
        debug.switchSavedLogsInFile();
        QVERIFY(debug.isSavedLogsInFile());
        QVERIFY(LoggerSetup::isFileOutputRegistered());
        logI(QStringLiteral("written to the file"));
        QFile file(LimitedFileOutput::defaultFilePath());
        // The file may appear and fill some time after the log call, so these checks poll instead
        // of looking once.
        QTRY_VERIFY(file.exists() && file.size() > 0);
        // Each attempt opens, reads and closes the file again. That starts every read at the
        // beginning, and an open on a QFile that is still open would fail.
        QTRY_VERIFY([&file] {
            file.open(QIODevice::ReadOnly);
            const QByteArray text = file.readAll();
            file.close();
            return text.contains("written to the file") && text.contains("before the switch");
        }());
        debug.switchSavedLogsInFile();
        QVERIFY(!debug.isSavedLogsInFile());
        QVERIFY(!LoggerSetup::isFileOutputRegistered());
    }

    void applyFollowsTheStoredChoice()
    {
        ServicePlumeDebug &debug = di<ServicePlumeDebug>();
        // The choice is written straight to the store, past the service, so the second call
        // succeeds only if the setting is read again on each call. With nothing stored, no file
        // output is registered.
        debug.applyLogFileSetting();
        QVERIFY(!LoggerSetup::isFileOutputRegistered());
        di<ToolsStorage>().putBool(ServicePlumeDebug::kKeyCachedLogsInFile, true);
        debug.applyLogFileSetting();
        QVERIFY(LoggerSetup::isFileOutputRegistered());
    }

    void debugScreenNeedsThePin_data()
    {
        QTest::addColumn<int>("check"); // 0 none installed, 1 refused, 2 confirmed
        QTest::addColumn<bool>("opened");
        QTest::newRow("no check") << 0 << false;
        QTest::newRow("refused") << 1 << false;
        QTest::newRow("confirmed") << 2 << true;
    }

    void debugScreenNeedsThePin()
    {
        QFETCH(int, check);
        QFETCH(bool, opened);
        ServicePlumeDebug &debug = di<ServicePlumeDebug>();
        int asked = 0;
        // With check 0 no PIN check is installed at all, and the screen must stay closed: a
        // missing check counts as a refusal, not as consent.
        if (check > 0)
            debug.setPinCheck([&asked, check](std::function<void(bool)> confirmed) {
                // The answer is given inside the call, so didOpen is final once openDebugScreen()
                // returns. The counter shows that the check is asked once per attempt.
                ++asked;
                confirmed(check == 2);
            });
        bool didOpen = false;
        debug.setScreenOpener([&didOpen] { didOpen = true; });
        debug.openDebugScreen();
        QCOMPARE(didOpen, opened);
        QCOMPARE(asked, check > 0 ? 1 : 0);
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc output is included below, after the full
// class definition.
GS_TEST_MAIN(TestServicePlumeDebug)
#include "tst_ServicePlumeDebug.moc"
