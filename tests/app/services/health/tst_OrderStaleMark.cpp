// The stale-order mark: when it comes (link down long enough while an order is on screen) and
// goes (link back and a context applied since), driven by a settable steady clock; the link's
// events through the health marks; the log lines and the health counts.
#include "EventAppContextChanged.h"
#include "LogOutput.h"
#include "LoggerSetup.h"
#include "OrderStaleMark.h"
#include "Registry.h"
#include "ServiceConnectionHealth.h"
#include "SupportDI.h"
#include "TestMain.h"
#include "ToolsEventBus.h"
#include "UtilsClock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class StaleCapture : public LogOutput
{
public:
    void output(const OutputEvent &event) override { events.append(event); }
    QStringList messages() const
    {
        QStringList list;
        for (const OutputEvent &event : events)
            list << event.origin->message;
        return list;
    }
    QList<OutputEvent> events;
};

constexpr qint64 kSecond = 1'000'000;

} // namespace

class TestOrderStaleMark : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void marksAfterTheLinkIsDownLongEnough_data();
    void marksAfterTheLinkIsDownLongEnough();
    void unmarksOnlyOnceAContextFollowsTheLinkBack();
    void onlyWhileAnOrderIsOnScreen();
    void offAndSetting_data();
    void offAndSetting();
    void wallClockJumpsChangeNothing();
    void linkEventsComeThroughTheHealthMarks();
    void timerWakesTheMark();

private:
    OrderStaleMark &mark() { return di<OrderStaleMark>(); }
    // Link up with an order on screen, the usual start of a case.
    void linkUpWithOrder()
    {
        mark().linkUp();
        mark().setOrderShown(true);
        QVERIFY(!mark().isMarked());
    }
    int linesWith(const QString &text) const
    {
        return int(m_capture->messages().filter(text).size());
    }

    std::shared_ptr<StaleCapture> m_capture;
    std::shared_ptr<qint64> m_steady;
    std::shared_ptr<qint64> m_wall;
};

void TestOrderStaleMark::init()
{
    m_capture = std::make_shared<StaleCapture>();
    setupSupportDI({ m_capture });
    m_steady = std::make_shared<qint64>(100 * kSecond);
    m_wall = std::make_shared<qint64>(1'700'000'000 * kSecond);
    UtilsClock::setSource([wall = m_wall] { return *wall; });
    UtilsClock::setSteadySource([steady = m_steady] { return *steady; });
    Registry &r = Registry::instance();
    r.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_unique<ServiceConnectionHealth>(); });
    r.registerLazySingleton<OrderStaleMark>([] { return std::make_unique<OrderStaleMark>(); });
}

void TestOrderStaleMark::cleanup()
{
    Registry::instance().reset();
    LoggerSetup::resetAdditionalOutputs();
    UtilsClock::setSource({});
    UtilsClock::setSteadySource({});
}

void TestOrderStaleMark::marksAfterTheLinkIsDownLongEnough_data()
{
    QTest::addColumn<qint64>("downMicros");
    QTest::addColumn<bool>("marked");
    QTest::newRow("29.999 s") << 30 * kSecond - 1000 << false;
    QTest::newRow("30 s") << 30 * kSecond << true;
    QTest::newRow("an hour") << 3600 * kSecond << true;
}

void TestOrderStaleMark::marksAfterTheLinkIsDownLongEnough()
{
    QFETCH(qint64, downMicros);
    QFETCH(bool, marked);
    linkUpWithOrder();
    QSignalSpy changed(&mark(), &OrderStaleMark::markedChanged);
    mark().linkDown();
    QVERIFY(!mark().isMarked());
    QVERIFY(mark().isTimerActive());
    *m_steady += downMicros;
    // What the timer does when it fires.
    mark().setOrderShown(false);
    mark().setOrderShown(true);
    QCOMPARE(mark().isMarked(), marked);
    QCOMPARE(changed.count(), marked ? 1 : 0);
    QCOMPARE(di<ServiceConnectionHealth>().orderStaleMarks(), marked ? 1 : 0);
    QCOMPARE(di<ServiceConnectionHealth>().orderStaleNow(), marked);
    QCOMPARE(linesWith(QStringLiteral("Заказ отмечен как неактуальный: нет связи с терминалом "
                                      "downMs[")
                       + QString::number(downMicros / 1000) + QLatin1Char(']')),
             marked ? 1 : 0);
}

void TestOrderStaleMark::unmarksOnlyOnceAContextFollowsTheLinkBack()
{
    linkUpWithOrder();
    mark().linkDown();
    *m_steady += 40 * kSecond;
    mark().setOrderShown(false);
    mark().setOrderShown(true);
    QVERIFY(mark().isMarked());
    // A context while the link is still down (a keep-alive's) brings no updates back.
    di<ToolsEventBus>().post(EventAppContextChanged {});
    QVERIFY(mark().isMarked());
    // The link back alone is not enough: the order may have changed meanwhile.
    *m_steady += 2 * kSecond;
    mark().linkUp();
    QVERIFY(mark().isMarked());
    // The resync's context is in the store: the mark goes.
    *m_steady += 500'000;
    di<ToolsEventBus>().post(EventAppContextChanged {});
    QVERIFY(!mark().isMarked());
    QVERIFY(!di<ServiceConnectionHealth>().orderStaleNow());
    QCOMPARE(linesWith(QStringLiteral("Отметка неактуального заказа снята markedMs[2500]")), 1);
    QCOMPARE(di<ServiceConnectionHealth>().resilienceSummary(),
             QStringLiteral("Сводка устойчивости авторизацияНедоступна[0] "
                            "отметкиУстаревшегоЗаказа[1] заказУстарелСейчас[false]"));
}

void TestOrderStaleMark::onlyWhileAnOrderIsOnScreen()
{
    // Idle view while the link is down: nothing to mark.
    mark().linkUp();
    mark().linkDown();
    *m_steady += 60 * kSecond;
    mark().setOrderShown(false);
    QVERIFY(!mark().isMarked());
    // An order appears (a keep-alive's context) with the link down that long: at once.
    mark().setOrderShown(true);
    QVERIFY(mark().isMarked());
    // Back to idle: the mark goes with the order.
    mark().setOrderShown(false);
    QVERIFY(!mark().isMarked());
    QCOMPARE(di<ServiceConnectionHealth>().orderStaleMarks(), 1);
}

void TestOrderStaleMark::offAndSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("default") << QString() << qint64(30);
    QTest::newRow("10") << QStringLiteral("10") << qint64(10);
    QTest::newRow("blanks") << QStringLiteral(" 45 ") << qint64(45);
    QTest::newRow("off") << QStringLiteral("0") << qint64(0);
    QTest::newRow("negative") << QStringLiteral("-5") << qint64(30);
    QTest::newRow("over a day") << QStringLiteral("86401") << qint64(30);
    QTest::newRow("not a number") << QStringLiteral("soon") << qint64(30);
}

void TestOrderStaleMark::offAndSetting()
{
    QFETCH(QString, setting);
    QFETCH(qint64, seconds);
    const auto after = OrderStaleMark::staleAfterFromSetting(setting);
    QCOMPARE(qint64(after.count()), seconds * 1000);
    mark().setStaleAfter(after);
    linkUpWithOrder();
    mark().linkDown();
    *m_steady += 86400 * kSecond;
    mark().setOrderShown(false);
    mark().setOrderShown(true);
    QCOMPARE(mark().isMarked(), seconds > 0);
    // Turned off while shown: the mark goes.
    mark().setStaleAfter(std::chrono::milliseconds(0));
    QVERIFY(!mark().isMarked());
}

void TestOrderStaleMark::wallClockJumpsChangeNothing()
{
    linkUpWithOrder();
    mark().linkDown();
    *m_wall += 2 * 3600 * kSecond;
    mark().setOrderShown(false);
    mark().setOrderShown(true);
    QVERIFY(!mark().isMarked());
    *m_wall -= 4 * 3600 * kSecond;
    *m_steady += 30 * kSecond;
    mark().setOrderShown(false);
    mark().setOrderShown(true);
    QVERIFY(mark().isMarked());
}

void TestOrderStaleMark::linkEventsComeThroughTheHealthMarks()
{
    ServiceConnectionHealth &health = di<ServiceConnectionHealth>();
    mark().setOrderShown(true);
    health.markRabbitConsumerReady();
    QVERIFY(mark().isLinkUp());
    health.markRabbitDisconnected();
    QVERIFY(!mark().isLinkUp());
    health.markRabbitConsumerReady();
    health.markRabbitError(QStringLiteral("socket"));
    QVERIFY(!mark().isLinkUp());
    // Connected is not enough: messages flow only once a consumer is set up.
    health.markRabbitConnected();
    QVERIFY(!mark().isLinkUp());
    health.markRabbitConsumerReady();
    QVERIFY(mark().isLinkUp());
}

void TestOrderStaleMark::timerWakesTheMark()
{
    UtilsClock::setSteadySource({});
    UtilsClock::setSource({});
    mark().setStaleAfter(std::chrono::milliseconds(150));
    linkUpWithOrder();
    QSignalSpy changed(&mark(), &OrderStaleMark::markedChanged);
    mark().linkDown();
    QVERIFY(changed.wait(2000));
    QVERIFY(mark().isMarked());
    QCOMPARE(changed.takeFirst().at(0).toBool(), true);
}

GS_TEST_MAIN(TestOrderStaleMark)
#include "tst_OrderStaleMark.moc"
