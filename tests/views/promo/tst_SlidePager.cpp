#include "SlidePager.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>

// The slide show that the promotion bar and the idle view share: the slide for a page, the
// auto-advance with its jump back, and when the 6-second wait starts again.
class TestSlidePager : public QObject
{
    Q_OBJECT

private slots:
    void indexForPage_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("start") << 0.0 << 3 << 0;
        QTest::newRow("before half way") << 0.4 << 3 << 0;
        QTest::newRow("half way exactly") << 0.5 << 3 << 0;
        QTest::newRow("past half way") << 0.6 << 3 << 1;
        QTest::newRow("far on") << 7.0 << 3 << 1;
        QTest::newRow("start page of four slides") << 40.0 << 4 << 0;
        QTest::newRow("negative page") << -1.0 << 3 << 2;
        QTest::newRow("no slides") << 5.0 << 0 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 3 << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 3 << 0;
    }
    void indexForPage()
    {
        QFETCH(double, page);
        QFETCH(int, count);
        QFETCH(int, index);
        QCOMPARE(SlidePager::indexForPage(page, count), index);
    }

    // A tick animates to the next page; past the slide count it first jumps to page mod n.
    void tick_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("jump"); // -1: none
        QTest::addColumn<int>("target");
        QTest::newRow("first tick") << 0.0 << 3 << -1 << 1;
        QTest::newRow("at the count") << 3.0 << 3 << -1 << 4;
        QTest::newRow("past the count") << 4.0 << 3 << 1 << 2;
        QTest::newRow("far past") << 7.0 << 3 << 1 << 2;
        QTest::newRow("one slide") << 2.0 << 1 << 0 << 1;
        QTest::newRow("start page") << 30.0 << 3 << 0 << 1;
    }
    void tick()
    {
        QFETCH(double, page);
        QFETCH(int, count);
        QFETCH(int, jump);
        QFETCH(int, target);
        SlidePager pager;
        pager.setCount(count);
        pager.onPageChanged(page);
        QSignalSpy jumps(&pager, &SlidePager::jumpRequested);
        QSignalSpy animations(&pager, &SlidePager::animateRequested);
        pager.tick();
        QCOMPARE(jumps.size(), jump < 0 ? 0 : 1);
        if (jump >= 0) {
            QCOMPARE(jumps.at(0).at(0).toInt(), jump);
            QCOMPARE(pager.page(), double(jump));
            // The jump shows the slide that was on screen.
            QCOMPARE(pager.currentIndex(), SlidePager::indexForPage(page, count));
        }
        QCOMPARE(animations.size(), 1);
        QCOMPARE(animations.at(0).at(0).toInt(), target);
        QCOMPARE(animations.at(0).at(1).toInt(), SlidePager::kSlideDurationMs);
    }

    void noSlidesOrDisposedDoNothing()
    {
        SlidePager empty;
        QSignalSpy emptyAnimations(&empty, &SlidePager::animateRequested);
        empty.tick();
        QCOMPARE(emptyAnimations.size(), 0);

        SlidePager gone;
        gone.setCount(3);
        gone.startAutoScroll();
        QVERIFY(gone.isTimerActive());
        gone.dispose();
        QVERIFY(!gone.isTimerActive());
        QSignalSpy goneAnimations(&gone, &SlidePager::animateRequested);
        gone.tick();
        gone.startAutoScroll();
        gone.onPageChanged(1.0);
        QCOMPARE(goneAnimations.size(), 0);
        QVERIFY(!gone.isTimerActive());
    }

    // A new number of slides keeps the page: the slide shown is the page mod the new count.
    void countChangeKeepsThePage()
    {
        SlidePager pager;
        pager.setCount(5);
        QSignalSpy index(&pager, &SlidePager::currentIndexChanged);
        pager.onPageChanged(4.0);
        QCOMPARE(pager.currentIndex(), 4);
        pager.setCount(3);
        QCOMPARE(pager.currentIndex(), 1);
        QCOMPARE(pager.page(), 4.0);
        pager.setCount(0);
        QCOMPARE(pager.currentIndex(), 0);
        QCOMPARE(index.size(), 3);
    }

    // Each slide stays a full interval after it arrives: a new page restarts the wait, the
    // start page and the jump back (which shows the same slide) do not.
    void waitRestartsOnlyWhenASlideArrives()
    {
        constexpr int kInterval = 10000;
        constexpr int kElapsed = 1000;
        SlidePager pager;
        pager.setTimerInterval(kInterval);
        pager.setCount(3);
        pager.startAt(30);
        pager.startAutoScroll();
        QTest::qWait(kElapsed);
        // The view reports the start page it was placed at: not a new slide.
        pager.onPageChanged(30.0);
        QVERIFY2(pager.remainingMs() < kInterval - kElapsed / 2,
                 qPrintable(QString::number(pager.remainingMs())));
        // Slid on to the next page: the wait starts again.
        pager.onPageChanged(30.6);
        QVERIFY(pager.remainingMs() > kInterval - kElapsed / 2);
        pager.onPageChanged(31.0);
        QVERIFY(pager.remainingMs() > kInterval - kElapsed / 2);

        QTest::qWait(kElapsed);
        QSignalSpy jumps(&pager, &SlidePager::jumpRequested);
        pager.tick();
        QCOMPARE(jumps.size(), 1);
        // The view reports the page it jumped to: the same slide, the wait goes on.
        pager.onPageChanged(jumps.at(0).at(0).toDouble());
        QVERIFY2(pager.remainingMs() < kInterval - kElapsed / 2,
                 qPrintable(QString::number(pager.remainingMs())));
        // The animation brings the next slide: the wait starts again.
        pager.onPageChanged(jumps.at(0).at(0).toDouble() + 0.6);
        QVERIFY(pager.remainingMs() > kInterval - kElapsed / 2);
        QCOMPARE(pager.currentIndex(), 2);
    }
};

GS_TEST_MAIN(TestSlidePager)
#include "tst_SlidePager.moc"
