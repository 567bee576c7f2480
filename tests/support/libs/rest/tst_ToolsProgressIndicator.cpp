#include "AppSupport.h"
#include "TestMain.h"
#include "ToolsFlushbar.h"
#include "ToolsProgressIndicator.h"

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
        QCOMPARE(indicator.timesShown(), 1);
        QCOMPARE(shown.count(), 2);
    }

    void hideWaitsTheDelay()
    {
        ToolsProgressIndicator indicator;
        QCOMPARE(indicator.hideDelay(), std::chrono::milliseconds(100));
        const QString key = indicator.show();
        indicator.hide(key);
        QTest::qWait(50);
        QVERIFY(indicator.isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!indicator.isShown(), 1000);
    }

    void hideOfUnknownKeyChangesNothing()
    {
        ToolsProgressIndicator indicator;
        indicator.show();
        indicator.hide(QStringLiteral("no-such-key"));
        QTest::qWait(150);
        QCOMPARE(indicator.entryCount(), 1);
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
        QCOMPARE(indicator.isCancelable(), cancelable);
        indicator.userTryCancel();
        QCOMPARE(oldestCancelled, cancelable ? 1 : 0);
        QCOMPARE(newestCancelled, 0);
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
        QCOMPARE(bar.durationMs(), 7000);
        bar.showError(QStringLiteral("Ошибка"));
        QVERIFY(bar.isVisible());
        QCOMPARE(bar.text(), QStringLiteral("Ошибка"));
        QCOMPARE(bar.color(), AppSupport::color_flushbar_error());
        bar.showMessage(QStringLiteral("Готово"));
        QCOMPARE(bar.text(), QStringLiteral("Готово"));
        QCOMPARE(bar.color(), AppSupport::color_flushbar_message());
        QCOMPARE(shown.count(), 2);
        bar.close();
        QVERIFY(!bar.isVisible());
    }
};

GS_TEST_MAIN(TestToolsProgressIndicator)
#include "tst_ToolsProgressIndicator.moc"
