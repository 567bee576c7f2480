/*
 * Checks when the progress overlay comes and goes and what the flushbar shows. A call to show()
 * adds an entry and returns its key, and hide() with that key removes the entry after a short
 * delay; the overlay stays up while entries remain. The tests therefore look at the state right
 * after hide() and then use the QTRY macros, which keep the event loop running until the timer has
 * fired.
 */
#include "AppSupport.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"

#include <QElapsedTimer>
#include <QSignalSpy>

class TestToolsProgressIndicator : public QObject
{
    Q_OBJECT

private slots:
    void oneOverlayForOverlappingEntries()
    {
        ToolsProgressIndicator indicator;
        QSignalSpy shown(&indicator, &ToolsProgressIndicator::shownChanged);
        const QString a = indicator.show();
        const QString b = indicator.show(false);
        QVERIFY(a != b);
        QVERIFY(indicator.isShown());
        QCOMPARE(indicator.entryCount(), 2);

        indicator.hide(a);
        // Entries leave only after the hide delay.
        QCOMPARE(indicator.entryCount(), 2);
        QTRY_COMPARE(indicator.entryCount(), 1);
        QVERIFY(indicator.isShown());

        indicator.hide(b);
        QVERIFY(indicator.isShown());
        QTRY_VERIFY(!indicator.isShown());
        // Two overlapping entries count as one showing, and the signal came twice: once when the
        // overlay appeared and once when it went.
        QCOMPARE(indicator.timesShown(), 1);
        QCOMPARE(shown.count(), 2);
    }

    void hideWaitsTheDelay()
    {
        ToolsProgressIndicator indicator;
        QSignalSpy shown(&indicator, &ToolsProgressIndicator::shownChanged);
        const QString key = indicator.show();
        QElapsedTimer elapsed;
        elapsed.start();
        indicator.hide(key);
        QVERIFY(indicator.isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!indicator.isShown(), 1000);
        // Hidden by the timer the hide started: 100 ms later, not at once and not much later.
        QVERIFY2(elapsed.elapsed() >= 100, qPrintable(QString::number(elapsed.elapsed())));
        // The upper bound leaves 500 ms of slack for a late timer.
        QVERIFY2(elapsed.elapsed() < 600, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(shown.count(), 2);
    }

    void hideOfUnknownKeyChangesNothing()
    {
        ToolsProgressIndicator indicator;
        indicator.show();
        indicator.hide(QStringLiteral("no-such-key"));
        // A second entry hidden afterwards goes after the delay: by then the unknown key's
        // hide has done whatever it does.
        indicator.hide(indicator.show());
        // The inner show() ran before its key was hidden, so both entries are still present during
        // the delay.
        QCOMPARE(indicator.entryCount(), 2);
        QTRY_COMPARE(indicator.entryCount(), 1);
        // The first entry is left. Had the unknown key removed something, the overlay would be
        // gone.
        QVERIFY(indicator.isShown());
    }

    void backActionCancelsOldestWhenCancelable_data()
    {
        QTest::addColumn<bool>("cancelable");
        QTest::newRow("cancelable") << true;
        QTest::newRow("not cancelable") << false;
    }
    void backActionCancelsOldestWhenCancelable()
    {
        QFETCH(bool, cancelable);
        ToolsProgressIndicator indicator;
        int oldestCancelled = 0;
        int newestCancelled = 0;
        indicator.show(cancelable, [&] { ++oldestCancelled; });
        indicator.show(true, [&] { ++newestCancelled; });
        // The oldest entry decides: the newer one is cancelable in both rows, yet the result
        // follows the flag of the first.
        QCOMPARE(indicator.isCancelable(), cancelable);
        indicator.userTryCancel();
        QCOMPARE(oldestCancelled, cancelable ? 1 : 0);
        // A refusal by the oldest entry does not pass the back action on to the next one.
        QCOMPARE(newestCancelled, 0);
        // Cancelling also removes the entry, so the count drops from 2 to 1; otherwise both
        // entries stay.
        QTRY_COMPARE(indicator.entryCount(), cancelable ? 1 : 2);
        QVERIFY(indicator.isShown());
    }

    void backActionWithoutEntriesDoesNothing()
    {
        ToolsProgressIndicator indicator;
        indicator.userTryCancel();
        QVERIFY(!indicator.isShown());
    }

    void flushbarShowsAndCloses()
    {
        ToolsFlushbar bar;
        QSignalSpy shown(&bar, &ToolsFlushbar::shown);
        // The value -1 means that no closing time is running.
        QCOMPARE(bar.remainingMs(), -1);
        bar.showError(QStringLiteral("Ошибка"));
        // The message closes by itself 7 s later (a coarse timer may run up to 5% long).
        QVERIFY2(bar.remainingMs() > 6000 && bar.remainingMs() <= 7350,
                 qPrintable(QString::number(bar.remainingMs())));
        QVERIFY(bar.isVisible());
        QCOMPARE(bar.text(), QStringLiteral("Ошибка"));
        QCOMPARE(bar.color(), AppSupport::color_flushbar_error());
        // The first message is still open. The second replaces its text and colour and sends the
        // shown signal again, which makes two in total.
        bar.showMessage(QStringLiteral("Готово"));
        QCOMPARE(bar.text(), QStringLiteral("Готово"));
        QCOMPARE(bar.color(), AppSupport::color_flushbar_message());
        QCOMPARE(shown.count(), 2);
        // An explicit close takes effect at once, without waiting for the timer.
        bar.close();
        QVERIFY(!bar.isVisible());
    }
};

GS_TEST_MAIN(TestToolsProgressIndicator)
#include "tst_ToolsProgressIndicator.moc"
