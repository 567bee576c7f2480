#include "EventAppContextChanged.h"
#include "EventDesignUpdate.h"
#include "EventPairingLost.h"
#include "HomeTestEnv.h"
#include "HomeViewModel.h"
#include "OrderLook.h"
#include "OrderStaleMark.h"
#include "Promotion.h"
#include "SequenceScript.h"
#include "ServiceConnectionSequence.h"
#include "ServicePlumeDesign.h"
#include "TestMain.h"
#include "ToolsEventBus.h"
#include "UtilsClock.h"

#include <QSignalSpy>
#include <stdexcept>

using namespace HomeTestEnv;

namespace {
// A scripted connection, and what the screen was asked to show.
struct Script : SequenceScript
{
    int connectDialogs = 0;
    QStringList alerts;
    int alertsClosed = 0;
    std::function<void()> retry;

    HomeViewModel::Dialogs dialogs()
    {
        HomeViewModel::Dialogs d;
        d.openConnectDialog = [this] {
            ++connectDialogs;
        };
        d.showRetryAlert = [this](const QString &title, const QString &button, const QString &debug,
                                  std::function<void()> r) {
            alerts << title + QLatin1Char('|') + button + QLatin1Char('|') + debug;
            retry = std::move(r);
        };
        d.closeRetryAlert = [this] {
            ++alertsClosed;
        };
        return d;
    }
};
} // namespace

// The home screen's decisions: which view a context gives, the panel ratio, the service
// buttons' timer, the rebuild triggers, what it does when the connection sequence asks (the
// sequence itself: tst_ServiceConnectionSequence), and the debug data.
class TestHomeViewModel : public QObject
{
    Q_OBJECT

    Script m_script;

    ServiceConnectionSequence &sequence() { return di<ServiceConnectionSequence>(); }
    void useScript()
    {
        sequence().setSteps(m_script.steps());
        HomeViewModel::setDialogsOverride([this] { return m_script.dialogs(); });
    }

private slots:
    void init()
    {
        HomeTestEnv::setUp();
        m_script = Script();
    }
    void cleanup()
    {
        HomeTestEnv::tearDown();
        UtilsClock::setSteadySource({});
    }

    void chooseView_data()
    {
        QTest::addColumn<bool>("hasContext");
        QTest::addColumn<int>("orderOpened"); // -1 absent, 0 false, 1 true
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("payment");
        QTest::addColumn<bool>("paid");
        QTest::newRow("no context") << false << -1 << false << ""
                                    << "" << false << false << false;
        QTest::newRow("not opened, pictures: idle") << true << -1 << true << ""
                                                    << "New" << true << false << false;
        QTest::newRow("closed flag, pictures: idle") << true << 0 << true << ""
                                                     << "New" << true << false << false;
        QTest::newRow("not opened, no pictures: order") << true << 0 << false << ""
                                                        << "New" << false << false << false;
        QTest::newRow("opened with pictures: order") << true << 1 << true << ""
                                                     << "New" << false << false << false;
        QTest::newRow("payment screen") << true << 1 << false << "OrderPayScreen"
                                        << "New" << false << true << false;
        QTest::newRow("closed order, any screen") << true << 1 << false << "OrderEditScreen"
                                                  << "Closed" << false << true << true;
        QTest::newRow("idle wins over payment") << true << -1 << true << "OrderPayScreen"
                                                << "Closed" << true << false << false;
    }
    void chooseView()
    {
        QFETCH(bool, hasContext);
        QFETCH(int, orderOpened);
        QFETCH(bool, pictures);
        QFETCH(QString, screen);
        QFETCH(QString, status);
        QFETCH(bool, idle);
        QFETCH(bool, payment);
        QFETCH(bool, paid);
        AppContext context = orderContext(1);
        context.orderOpened = orderOpened < 0 ? std::nullopt : std::optional<bool>(orderOpened);
        if (!screen.isEmpty())
            context.currentIikoScreen = screen;
        context.order->status = status;
        if (pictures)
            context.greetingPromoImages << QStringLiteral("https://127.0.0.1/a.png");
        const HomeViewModel::View view = HomeViewModel::chooseView(
            hasContext ? &context : nullptr, context.greetingPromoImages, false);
        QCOMPARE(view.idle, idle);
        QCOMPARE(view.payment, payment);
        QCOMPARE(view.paid, paid);
    }

    void failedPicturesGiveTheOrderLayout()
    {
        AppContext context = orderContext(1);
        context.orderOpened = false;
        context.greetingPromoImages << QStringLiteral("https://127.0.0.1/a.png");
        di<ServiceAppContext>().addFailedImageUrl(QStringLiteral("https://127.0.0.1/a.png"));
        di<ServiceAppContext>().setContext(context);
        HomeViewModel vm;
        QVERIFY(!vm.showIdle());
        QVERIFY(!vm.showPayment());
    }

    void promotionBarAndClient()
    {
        AppContext context = orderContext(1);
        HomeViewModel::View view = HomeViewModel::chooseView(&context, {}, false);
        QVERIFY(!view.promoBar);
        QVERIFY(!view.hasClient);
        context.order->loyalty.recommendations << Recommendation();
        context.order->client = Client();
        view = HomeViewModel::chooseView(&context, {}, false);
        QVERIFY(view.promoBar); // recommendations alone are enough
        QVERIFY(view.hasClient);
        context.order->loyalty.recommendations.clear();
        QVERIFY(HomeViewModel::chooseView(&context, {}, true).promoBar);
        QVERIFY(!HomeViewModel::chooseView(nullptr, {}, false).promoBar);
    }

    void panelRatio_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("ratio");
        QTest::newRow("1024x768") << QSizeF(1024, 768) << true << 540.0 / 1024.0;
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << true << 540.0 / 1024.0;
        QTest::newRow("768x768") << QSizeF(768, 768) << false << 0.5;
        QTest::newRow("1024x1024") << QSizeF(1024, 1024) << false << 0.5;
    }
    void panelRatio()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, wide);
        QFETCH(double, ratio);
        HomeViewModel vm;
        QSignalSpy rebuilt(&vm, &HomeViewModel::rebuilt);
        di<ServiceDisplayScale>().updateFromWindow(window, 1);
        QCOMPARE(rebuilt.count(), 1); // the scale listener rebuilds
        QCOMPARE(vm.wide(), wide);
        QCOMPARE(vm.leftRatio(), ratio);
    }

    void rebuildsOnContextAndDesign()
    {
        HomeViewModel vm;
        QSignalSpy rebuilt(&vm, &HomeViewModel::rebuilt);
        di<ServiceAppContext>().setContext(orderContext(1));
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(vm.revision(), 1);
        // A new build configuration rebuilds the design without announcing it on the bus.
        ScreenTest::setPreset(QStringLiteral("classic"));
        QCOMPARE(rebuilt.count(), 2);
        // A debug switch rebuilds and announces: the screen hears of it once, not twice.
        di<ServicePlumeDesign>().setDesignConfigType(QStringLiteral("modern"));
        QCOMPARE(rebuilt.count(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(rebuilt.count(), 3);
        // The bus event alone is no design change: the screen follows the rebuilds.
        di<ToolsEventBus>().post(EventDesignUpdate {});
        QCOMPARE(rebuilt.count(), 3);
        // No window yet: no window size to log.
        QVERIFY(!logMessages().join(u'\n').contains(QStringLiteral("ScreenParams")));
    }

    void unsubscribesWhenGone()
    {
        const int before = di<ToolsEventBus>().subscriberCount();
        const int listeners = di<ServiceDisplayScale>().listenerCount();
        {
            HomeViewModel vm;
            // The context and the pairing: the design comes through its rebuild signal.
            QCOMPARE(di<ToolsEventBus>().subscriberCount(), before + 2);
            QCOMPARE(di<ServiceDisplayScale>().listenerCount(), listeners + 1);
        }
        QCOMPARE(di<ToolsEventBus>().subscriberCount(), before);
        QCOMPARE(di<ServiceDisplayScale>().listenerCount(), listeners);
        di<ServiceAppContext>().setContext(orderContext(1)); // nobody left to call
        ScreenTest::setPreset(QStringLiteral("classic"));
    }

    void serviceButtonsHideAfterTheirTime()
    {
        HomeViewModel vm;
        vm.setServiceButtonsInterval(50);
        QSignalSpy rebuilt(&vm, &HomeViewModel::rebuilt);
        vm.onDoubleTap();
        QVERIFY(vm.showServiceButtons());
        QVERIFY(vm.isServiceButtonsTimerActive());
        QCOMPARE(rebuilt.count(), 1);
        QTRY_VERIFY(!vm.showServiceButtons());
        QVERIFY(!vm.isServiceButtonsTimerActive());
        QCOMPARE(rebuilt.count(), 2);
    }

    void secondDoubleTapHidesAtOnce()
    {
        HomeViewModel vm;
        vm.onDoubleTap();
        // The buttons stay for 5 s unless tapped again.
        QVERIFY(vm.isServiceButtonsTimerActive());
        QVERIFY2(vm.serviceButtonsRemainingMs() > 4000 && vm.serviceButtonsRemainingMs() <= 5250,
                 qPrintable(QString::number(vm.serviceButtonsRemainingMs())));
        vm.onDoubleTap();
        QVERIFY(!vm.showServiceButtons());
        QVERIFY(!vm.isServiceButtonsTimerActive()); // no timer left running
    }

    void noPayloadOpensTheConnectionDialog()
    {
        m_script.payload = false;
        useScript();
        HomeViewModel vm;
        QSignalSpy asked(&vm, &HomeViewModel::connectDialogRequested);
        vm.checkConfig();
        QCOMPARE(m_script.connectDialogs, 1);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toBool(), false);
        QVERIFY(m_script.calls.isEmpty()); // no network call at all
    }

    // Unpaired (the token endpoint refused the credentials): the last order leaves the screen
    // and the connection dialog asks for a code; a failing run's retry and alert end.
    void pairingLostOpensTheConnectionDialog()
    {
        m_script.fails << QStringLiteral("connect");
        useScript();
        HomeViewModel vm;
        vm.checkConfig();
        QTRY_COMPARE(m_script.alerts.size(), 1);
        QVERIFY(di<ServiceConnectionSequence>().isRetryPending());
        di<ServiceAppContext>().setContext(orderContext(1));
        QVERIFY(di<ServiceAppContext>().context());

        m_script.payload = false;
        di<ToolsEventBus>().post(EventPairingLost {});
        QCOMPARE(m_script.connectDialogs, 1);
        QVERIFY(!di<ServiceAppContext>().context());
        QVERIFY(!di<ServiceConnectionSequence>().isRetryPending());
        QVERIFY(!di<ServiceConnectionSequence>().isRetryAlertShown());
        QCOMPARE(m_script.alertsClosed, 1);
        QVERIFY(logMessages().join(u'\n').contains(
            QStringLiteral("Экран отвязан: открываем окно подключения")));
    }

    // The stale mark: what is on screen goes to the mark; the mark comes back as the
    // properties QML binds (dimmed figures, the notice in the panel's style), and goes whole.
    void staleMarkFollowsTheScreenAndTheLink()
    {
        auto steady = std::make_shared<qint64>(1'000'000'000);
        UtilsClock::setSteadySource([steady] { return *steady; });
        Registry::instance().registerLazySingleton<OrderStaleMark>(
            [] { return std::make_unique<OrderStaleMark>(); });
        OrderStaleMark &mark = di<OrderStaleMark>();
        mark.linkUp();
        HomeViewModel vm;
        QVERIFY(!mark.isOrderShown()); // no context: nothing on screen to mark
        di<ServiceAppContext>().setContext(orderContext(1));
        QVERIFY(mark.isOrderShown());
        QSignalSpy changed(&vm, &HomeViewModel::orderStaleChanged);
        QCOMPARE(vm.orderFiguresOpacity(), 1.0);

        mark.linkDown();
        *steady += 30'000'000;
        mark.setStaleAfter(OrderStaleMark::kDefaultStaleAfter); // as the timer wakes it
        QVERIFY(vm.orderStale());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(vm.orderFiguresOpacity(), HomeViewModel::kStaleFiguresOpacity);
        QCOMPARE(vm.orderStaleNotice(), QStringLiteral("Обновляем данные заказа…"));
        QVERIFY(vm.orderStaleFont().pixelSize() > 0 || vm.orderStaleFont().pointSizeF() > 0);
        QVERIFY(OrderLook::contrast(vm.orderStaleTextColor(), vm.orderStaleBackground())
                >= OrderLook::kMinContrast);

        // Back, and the resync's context applied: exactly as before.
        mark.linkUp();
        QVERIFY(vm.orderStale());
        di<ServiceAppContext>().setContext(orderContext(1));
        QVERIFY(!vm.orderStale());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(vm.orderFiguresOpacity(), 1.0);
        UtilsClock::setSteadySource({});
    }

    // The sequence speaks to the screen that started it last, not to every screen.
    void onlyTheScreenThatStartedTheSequenceAnswers()
    {
        m_script.payload = false;
        useScript();
        HomeViewModel first;
        HomeViewModel second;
        QSignalSpy firstAsked(&first, &HomeViewModel::connectDialogRequested);
        QSignalSpy secondAsked(&second, &HomeViewModel::connectDialogRequested);
        second.checkConfig();
        QCOMPARE(secondAsked.count(), 1);
        QCOMPARE(firstAsked.count(), 0);
        QCOMPARE(m_script.connectDialogs, 1);
    }

    // A failure shows the designed alert with the catalogue's texts; its button runs the
    // whole sequence again, and a run that goes through by itself closes the alert.
    void retryAlertShowsTheTextsAndItsButtonRetries()
    {
        m_script.fails << QStringLiteral("connect");
        useScript();
        HomeViewModel vm;
        sequence().setRetryDelays(60000, 60000);
        vm.checkConfig();
        QTRY_COMPARE(m_script.alerts.size(), 1);
        QCOMPARE(m_script.alerts.at(0),
                 QStringLiteral("Что-то пошло не так|Повторить|boom connect"));
        QVERIFY(sequence().isRetryAlertShown());

        // The button (which closed the alert) starts again from the payload check.
        m_script.calls.clear();
        m_script.retry();
        QTRY_COMPARE(m_script.calls, QStringList { "connect" });
        QTRY_COMPARE(m_script.alerts.size(), 2);

        // Through at last, by the automatic retry: the open alert is closed.
        sequence().setRetryDelays(50, 50);
        vm.checkConfig(); // fails again: the next retry is 50 ms away, the alert stays
        QTRY_VERIFY(sequence().isRetryPending());
        QCOMPARE(m_script.alerts.size(), 2);
        QCOMPARE(m_script.alertsClosed, 0);
        m_script.fails.clear();
        m_script.calls.clear();
        QTRY_COMPARE(m_script.calls, (QStringList { "connect", "subscribe" }));
        QTRY_COMPARE(m_script.alertsClosed, 1);
        QVERIFY(!sequence().isRetryAlertShown());
    }

    // The alert's button of a screen that has gone runs nothing.
    void buttonOfAGoneScreenRunsNothing()
    {
        m_script.fails << QStringLiteral("connect");
        useScript();
        auto vm = std::make_unique<HomeViewModel>();
        sequence().setRetryDelays(60000, 60000);
        vm->checkConfig();
        QTRY_COMPARE(m_script.alerts.size(), 1);
        vm.reset();
        QVERIFY(!sequence().isRetryPending());
        m_script.calls.clear();
        m_script.retry();
        QTest::qWait(50);
        QVERIFY(m_script.calls.isEmpty());
    }

    void debugData()
    {
        di<ServiceAppContext>().setContext(orderContext(1));
        HomeViewModel vm;
        const QVariantMap data = vm.onDebugTap();
        QCOMPARE(data.value("title").toString(), QStringLiteral("ScreenHomeState"));
        const QVariantList entries = data.value("entries").toList();
        QStringList keys;
        for (const QVariant &entry : entries)
            keys << entry.toMap().value("key").toString();
        QCOMPARE(keys, (QStringList { "terminalId", "config", "context", "startPayloadData" }));
        QVERIFY(entries.at(2).toMap().value("value").toString().contains("\"number\":\"A-17\""));
        QVERIFY(entries.at(1).toMap().value("value").isNull()); // no connect reply
        di<ServiceAppContext>().clear();
        QVERIFY(vm.onDebugTap().value("entries").toList().at(2).toMap().value("value").isNull());
    }
};

GS_TEST_MAIN(TestHomeViewModel)
#include "tst_HomeViewModel.moc"
