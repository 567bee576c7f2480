/*
 * Checks a repeating timer on the running event loop: one created through the registry is active
 * at once, one built directly waits for start(), and cancel() holds it still until the next
 * start(). Callbacks write to locals of the test, and the QTRY macros keep the event loop turning
 * until the expected ticks arrive.
 */
#include "Registry.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "UtilsTimer.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;

class TestUtilsTimer : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, even one that a failed QVERIFY left early, so the reset is
    // not skipped.
    void cleanup() { Registry::instance().reset(); }

    void factoryStartsItAndItTicksWithItself()
    {
        setupSupportDI({});
        int ticks = 0;
        UtilsTimer *seen = nullptr;
        std::unique_ptr<UtilsTimer> timer = Registry::instance().create<UtilsTimer>(
            std::chrono::milliseconds(20), UtilsTimer::Callback([&](UtilsTimer &t) {
                ++ticks;
                seen = &t;
            }));
        QVERIFY(timer->isActive());
        QTRY_VERIFY(ticks >= 3);
        QCOMPARE(seen, timer.get());
    }

    void cancelStopsAndStartRestartsThePeriod()
    {
        int ticks = 0;
        UtilsTimer timer(30ms, [&](UtilsTimer &t) {
            ++ticks;
            t.cancel();
        });
        QCOMPARE(ticks, 0); // constructed directly, it waits for start()
        timer.start();
        QTRY_COMPARE(ticks, 1);
        // Another timer of the same period ticks three times; the cancelled one stays still.
        int sentinelTicks = 0;
        UtilsTimer sentinel(30ms, [&](UtilsTimer &) { ++sentinelTicks; });
        sentinel.start();
        QTRY_VERIFY(sentinelTicks >= 3);
        QCOMPARE(ticks, 1);
        QVERIFY(!timer.isActive());
        timer.start();
        QTRY_COMPARE(ticks, 2);
    }

    void firstTickComesOnePeriodAfterStart()
    {
        QElapsedTimer clock;
        qint64 firstAt = -1;
        UtilsTimer timer(150ms, [&](UtilsTimer &t) {
            if (firstAt < 0)
                firstAt = clock.elapsed();
            t.cancel();
        });
        // The clock starts before the timer, so firstAt covers the whole wait. A tick fired right
        // on start() would read near 0 and fail the 140 ms bound, which leaves 10 ms of slack.
        clock.start();
        timer.start();
        QTRY_VERIFY(firstAt >= 0);
        QVERIFY2(firstAt >= 140, qPrintable(QString::number(firstAt)));
    }
};

GS_TEST_MAIN(TestUtilsTimer)
#include "tst_UtilsTimer.moc"
