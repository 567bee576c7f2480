// A day of work in a few seconds, in two phases.
//
// Contexts: 100 000 order contexts (orders of 1 to 40 lines, a new order every 25 contexts,
// now and then one from another terminal or a stale one) go through the message listener into
// the store, while the clock advances 0.9 s a context (a day in all) so that the health
// monitor closes its 30-minute windows as it would.
//
// Slide shows: the idle view (greeting pictures) and the promotion bar (recommendations and
// promotions), all pictures local files, drawn offscreen with the software renderer, advance
// 14 400 times each (a day of 6-second ticks). The bench calls the models' tick instead of
// waiting for their timers and drives the slide animations with a stepped animation clock,
// two frames a slide, as fast as frames are drawn.
//
// RSS is printed at the start, the middle and the end of each phase: it must stay flat once
// the working set is in place, since every cache on these roads is bounded (the log buffer,
// the health maps, the one current context, the picture cache, the pages kept by the views).
// `--quick` runs a tenth of each; `--contexts N` and `--ticks N` set them.
//
// `--hour` (or `--hours N`) runs neither phase but an hour at the till instead: the home screen
// at 1920x1080 with the listener feeding it, an order every 3 minutes (15 lines rung up one a
// step, the payment screen, paid, closed; recommendations and promotions with pictures taken in
// turn from a pool, a guest with a photo every third order) and the greeting pictures between
// orders. Time is simulated in 6-second steps, each the page interval of the slide shows: the
// step's context goes through the listener, the slide show on screen is ticked and the
// animation clock stepped through 2 s, a frame every 250 ms. An hour holds the pages, orders
// and pictures of a real hour (600 slides, 20 orders, 360 contexts) and takes about 10 s. RSS
// (and the log events held in memory) at the start, every simulated 10 minutes and at the end.
#include "AppContext.h"
#include "AppSupport.h"
#include "BenchFrameWaiter.h"
#include "BenchPicture.h"
#include "BenchScene.h"
#include "GsQmlPlugins.h"
#include "LimitedConsoleOutput.h"
#include "LinkServices.h"
#include "Registry.h"
#include "RootPayload.h"
#include "SecretStore.h"
#include "ServiceAppContext.h"
#include "ServiceConnectionHealth.h"
#include "ServiceDevice.h"
#include "ServicePayloads.h"
#include "ServiceRabbit.h"
#include "ServiceTerminals.h"
#include "SupportDI.h"
#include "ToolsStorage.h"
#include "UtilsClock.h"
#include "ViewTestSupport.h"
#include "WidgetIdleModel.h"
#include "WidgetPromoBarModel.h"

#include <QAnimationDriver>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

const QString kSoakPos = QStringLiteral("soak-pos-1");
constexpr int kContexts = 100000;
constexpr int kTicks = 24 * 3600 / 6; // a day of 6-second slides
constexpr qint64 kStepMicros = 900'000; // 100 000 steps: 25 hours

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QByteArray soakMessage(const QString &local, int index, qint64 createdMicros)
{
    const int order = index / 25;
    const int lines = 1 + (index % 25) * 40 / 25;
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject {
            { QStringLiteral("itemType"), 1 },
            { QStringLiteral("primary"),
              QJsonObject { { QStringLiteral("name"), QStringLiteral("Блюдо %1").arg(i) },
                            { QStringLiteral("quantity"), 1 + i % 3 },
                            { QStringLiteral("price"), 100 + i },
                            { QStringLiteral("cost"), (100 + i) * (1 + i % 3) } } },
            { QStringLiteral("modifiers"), QJsonArray() } });
    // Every 97th from another terminal, every 89th stamped a minute back (stale).
    const QString terminal = index % 97 == 0 ? QStringLiteral("other-pos") : kSoakPos;
    const qint64 created = index % 89 == 0 ? createdMicros - 60'000'000 : createdMicros;
    const QJsonObject context {
        { QStringLiteral("terminalId"), terminal },
        { QStringLiteral("currentIikoScreen"), QStringLiteral("order") },
        { QStringLiteral("orderOpened"), true },
        { QStringLiteral("order"),
          QJsonObject { { QStringLiteral("id"), QStringLiteral("order-%1").arg(order) },
                        { QStringLiteral("number"), QString::number(order) },
                        { QStringLiteral("status"), QStringLiteral("New") },
                        { QStringLiteral("orderItems"), items } } },
    };
    const QJsonObject data {
        { QStringLiteral("id"), QStringLiteral("task") },
        { QStringLiteral("terminal_id"), local },
        { QStringLiteral("component_key"), QStringLiteral("guest-screen-app") },
        { QStringLiteral("relative_expiration"), 60 },
        { QStringLiteral("method"), QStringLiteral("gs_update_context") },
        { QStringLiteral("payload"), context },
        { QStringLiteral("created_at"), IsoDateTime::fromMicros(created).toIso8601() },
    };
    return QJsonDocument(QJsonObject { { QStringLiteral("method"), QStringLiteral("create_task") },
                                       { QStringLiteral("data"), data } })
        .toJson(QJsonDocument::Compact);
}

// The animation clock of the bench: time moves only when the bench steps it, so a 500 ms
// slide takes two frames however fast they come.
class SteppedAnimationDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_ms; }
    void step(int ms)
    {
        m_ms += ms;
        advance();
    }

protected:
    void start() override
    {
        m_ms = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_ms = 0;
};

AppContext slideShowContext(const QTemporaryDir &dir)
{
    AppContext context;
    context.orderOpened = true;
    for (int i = 0; i < 4; ++i)
        context.greetingPromoImages << bench::writePicture(
            dir, QStringLiteral("greeting%1.png").arg(i), i * 70, QSize(1024, 768));
    Order order;
    order.id = QStringLiteral("soak");
    for (int i = 0; i < 6; ++i) {
        Recommendation r;
        r.name = QStringLiteral("Блюдо дня номер %1").arg(i + 1);
        r.imageUrl = bench::writePicture(dir, QStringLiteral("dish%1.png").arg(i), i * 40,
                                         QSize(600, 450));
        r.price = Decimal(450 + i);
        r.weight = Decimal(300);
        r.weightType = QStringLiteral("г");
        order.loyalty.recommendations << r;
    }
    for (int i = 0; i < 2; ++i) {
        Promotion p;
        p.name = QStringLiteral("Скидка @GENERAL@20%@GENERAL@ на всё меню %1").arg(i + 1);
        p.tags = { QStringLiteral("Акция") };
        p.imageUrl = bench::writePicture(dir, QStringLiteral("promo%1.png").arg(i), 200 + i * 30,
                                         QSize(800, 800));
        order.loyalty.promotions << p;
    }
    context.order = order;
    return context;
}

struct SlideShowFigures
{
    int ticks = 0;
    int frames = 0;
    int missedFrames = 0;
    int idleChanges = 0;
    int barChanges = 0;
    int stuckSlides = 0;
    long rss[3] = { -1, -1, -1 };
    qint64 elapsedMs = 0;
};

// The idle view beside the promotion bar in one 800x600 window (a smaller frame than the
// screen's, so that a day of slides fits in the run).
bool runSlideShows(int ticks, SlideShowFigures &figures)
{
    ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));
    QTemporaryDir dir;
    const QSize size(800, 600);
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->resize(size);
    di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
    di<ServiceAppContext>().setContext(slideShowContext(dir));
    std::unique_ptr<QQuickItem> root
        = bench::createScene(view.get(),
                             "import QtQuick\nimport GuestScreen.Promo\nimport GuestScreen.Home\n"
                             "Item {\n"
                             "  WidgetIdle { objectName: \"idle\"; width: 400; height: 600 }\n"
                             "  WidgetPromoBar { objectName: \"bar\"; x: 416; y: 16;"
                             " width: 368; height: 568 }\n"
                             "}\n",
                             QUrl(QStringLiteral("qrc:/bench/SoakSlides.qml")), size);
    if (!root)
        return false;
    auto *idleItem = root->findChild<QQuickItem *>(QStringLiteral("idle"));
    auto *barItem = root->findChild<QQuickItem *>(QStringLiteral("bar"));
    auto *idle = idleItem ? idleItem->property("viewModel").value<WidgetIdleModel *>() : nullptr;
    auto *bar = barItem ? barItem->property("viewModel").value<WidgetPromoBarModel *>() : nullptr;
    if (!idle || !bar || idle->count() == 0 || bar->count() == 0) {
        std::fprintf(stderr, "bench_soak: no idle view or promotion bar to drive\n");
        return false;
    }
    // The bench ticks; their own timers never fire.
    idle->setTimerInterval(24 * 3600 * 1000);
    bar->setTimerInterval(24 * 3600 * 1000);
    QObject::connect(idle, &WidgetIdleModel::currentIndexChanged,
                     [&figures] { ++figures.idleChanges; });
    QObject::connect(bar, &WidgetPromoBarModel::currentIndexChanged,
                     [&figures] { ++figures.barChanges; });

    bench::FrameWaiter waiter(view.get());
    const auto frame = [&] {
        ++(waiter.next() ? figures.frames : figures.missedFrames);
    };

    view->show();
    frame();
    SteppedAnimationDriver driver;
    driver.install();
    // Every picture decoded once before the count starts.
    for (int i = 0; i < 20; ++i)
        frame();

    QElapsedTimer clock;
    clock.start();
    // Where each slide is going; a tick is done when both views have arrived.
    int idleTarget = 0;
    int barTarget = 0;
    QObject::connect(idle, &WidgetIdleModel::animateRequested,
                     [&idleTarget](int page, int) { idleTarget = page; });
    QObject::connect(bar, &WidgetPromoBarModel::animateRequested,
                     [&barTarget](int page, int) { barTarget = page; });
    const auto arrived = [&] {
        return idle->page() > idleTarget - 1e-3 && bar->page() > barTarget - 1e-3;
    };
    // Two steps cover a slide: a frame part way, with both pages on screen, and one at the end.
    const int stepMs = WidgetIdleModel::kSlideDurationMs / 2 + 50;
    for (int t = 0; t < ticks; ++t) {
        if (t == qMin(100, ticks / 10))
            figures.rss[0] = rssKb(); // after the first slides: the working set is in place
        if (t == ticks / 2)
            figures.rss[1] = rssKb();
        idle->tick();
        bar->tick();
        int guard = 0;
        for (; guard < 100 && !arrived(); ++guard) {
            // The slides' animations register with the clock through queued calls.
            QCoreApplication::processEvents();
            if (driver.isRunning()) {
                driver.step(stepMs);
                frame();
            }
        }
        if (guard == 100)
            ++figures.stuckSlides;
    }
    figures.elapsedMs = clock.elapsed();
    figures.ticks = ticks;
    figures.rss[2] = rssKb();
    driver.uninstall();
    root.reset();
    view.reset();
    ScreenTest::resetViewServices();
    return true;
}

// --- An hour at the till ----------------------------------------------------------------------

// The pictures an hour shows: four greeting pictures, 24 dishes and six promotions (each order
// recommends eight and promotes two of them, in turn), five guests' photos.
struct HourPictures
{
    QStringList greetings;
    QStringList dishes;
    QStringList promotions;
    QStringList photos;
};

HourPictures hourPictures(const QTemporaryDir &dir)
{
    HourPictures pictures;
    for (int i = 0; i < 4; ++i)
        pictures.greetings << bench::writePicture(dir, QStringLiteral("hour-greeting%1.png").arg(i),
                                                  i * 70, QSize(1920, 1080));
    for (int i = 0; i < 24; ++i)
        pictures.dishes << bench::writePicture(dir, QStringLiteral("hour-dish%1.png").arg(i),
                                               i * 15, QSize(800, 600));
    for (int i = 0; i < 6; ++i)
        pictures.promotions << bench::writePicture(dir, QStringLiteral("hour-promo%1.png").arg(i),
                                                   i * 50, QSize(1200, 1200));
    for (int i = 0; i < 5; ++i)
        pictures.photos << bench::writePicture(dir, QStringLiteral("hour-photo%1.png").arg(i),
                                               i * 60, QSize(400, 400));
    return pictures;
}

// One order's cycle of three minutes in 6-second steps: steps 0-14 ring up one line more each
// (a price changing now and then), 15 the payment screen, 16 the order paid, 17 the order
// closed and the greeting pictures until the next order.
constexpr int kHourStepS = 6;
constexpr int kOrderCycleSteps = 30;
constexpr int kContextSteps = 18;

AppContext hourContext(const HourPictures &pictures, int order, int step)
{
    AppContext context;
    context.terminalId = kSoakPos;
    context.greetingPromoImages = pictures.greetings;
    if (step >= 17) {
        context.orderOpened = false;
        return context;
    }
    context.orderOpened = true;
    Order o;
    o.id = QStringLiteral("hour-order-%1").arg(order);
    o.number = QString::number(order + 1);
    o.status = step == 16 ? QStringLiteral("Closed") : QStringLiteral("New");
    if (step >= 15)
        context.currentIikoScreen = QStringLiteral("OrderPayScreen");
    const int lines = std::min(step, 14) + 1;
    for (int i = 0; i < lines; ++i) {
        OrderItem item;
        item.primary.name = QStringLiteral("Блюдо %1 [порция]").arg((order * 7 + i) % 60 + 1);
        item.primary.quantity = Decimal(1 + i % 3);
        const int price = 100 + 10 * ((order + i) % 40) + (i == step % lines ? 5 : 0);
        item.primary.price = Decimal(price);
        item.primary.cost = Decimal(price * (1 + i % 3));
        if (i % 4 == 0) {
            ModifierItem sauce;
            sauce.name = QStringLiteral("Сырный соус");
            sauce.quantity = Decimal(1);
            sauce.cost = Decimal(50);
            item.primary.quantity = Decimal(1);
            item.modifiers << sauce;
        }
        o.orderItems << item;
    }
    for (int i = 0; i < 8; ++i) {
        Recommendation r;
        const int dish = (order * 8 + i) % int(pictures.dishes.size());
        r.name = QStringLiteral("Блюдо дня номер %1").arg(dish + 1);
        r.imageUrl = pictures.dishes.at(dish);
        r.price = Decimal(450 + dish);
        r.weight = Decimal(300);
        r.weightType = QStringLiteral("г");
        o.loyalty.recommendations << r;
    }
    for (int i = 0; i < 2; ++i) {
        Promotion p;
        const int promo = (order * 2 + i) % int(pictures.promotions.size());
        p.name = QStringLiteral("Скидка @GENERAL@%1%@GENERAL@ на всё меню").arg(10 + promo);
        p.tags = { QStringLiteral("Акция") };
        p.imageUrl = pictures.promotions.at(promo);
        o.loyalty.promotions << p;
    }
    o.loyalty.loyaltyEnabled = true;
    o.loyalty.bonusEarnEnabled = true;
    o.loyalty.orderPointsEarned = 10 + lines;
    // Every third guest shows a loyalty card with a photo.
    if (order % 3 == 0) {
        Client client;
        client.name = QStringLiteral("Гость %1").arg(order);
        client.imageUrl = pictures.photos.at(order / 3 % int(pictures.photos.size()));
        o.client = client;
    }
    context.order = o;
    return context;
}

QByteArray hourMessage(const QString &local, const AppContext &context, qint64 createdMicros)
{
    // The context's own text, as the plug-in writes it (exact decimals).
    const QByteArray payload = context.toJsonString().toUtf8();
    return "{\"method\":\"create_task\",\"data\":{\"id\":\"task\",\"terminal_id\":\""
        + local.toUtf8()
        + "\",\"component_key\":\"guest-screen-app\",\"relative_expiration\":60,"
          "\"method\":\"gs_update_context\",\"payload\":"
        + payload + ",\"created_at\":\""
        + IsoDateTime::fromMicros(createdMicros).toIso8601().toUtf8() + "\"}}";
}

struct HourFigures
{
    int steps = 0;
    int orders = 0;
    int contexts = 0;
    int frames = 0;
    int missedFrames = 0;
    int idleSlides = 0;
    int barSlides = 0;
    int idleViews = 0;
    int barViews = 0;
    struct Sample
    {
        int minute = 0;
        long rssKb = -1;
        qsizetype logEvents = 0; // in the in-memory log, bounded
    };
    QList<Sample> rss;
    qint64 elapsedMs = 0;
};

// The home screen at 1920x1080 through `hours` simulated hours: an order every 3 minutes, its
// contexts through the listener, the promotion bar paging while it is open and the idle slide
// show between orders. Every 6-second step delivers its context, ticks the slide show on
// screen (as its timer would) and steps the animation clock through 2 s in 250 ms steps, a
// frame each; nothing waits for the clock, so an hour takes a minute or two.
bool runHour(int hours, qint64 &now, ServiceRabbit &rabbit, ServiceConnectionHealth &health,
             const QString &local, HourFigures &figures)
{
    QTemporaryDir dir;
    const HourPictures pictures = hourPictures(dir);
    const QSize size(1920, 1080);
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->resize(size);
    di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
    rabbit.onMessage(hourMessage(local, hourContext(pictures, 0, 17), now));
    std::unique_ptr<QQuickItem> root
        = bench::createScene(view.get(), "import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n",
                             QUrl(QStringLiteral("qrc:/bench/HourHome.qml")), size);
    if (!root)
        return false;

    bench::FrameWaiter waiter(view.get());
    const auto frame = [&] {
        ++(waiter.next() ? figures.frames : figures.missedFrames);
    };
    view->show();
    frame();
    SteppedAnimationDriver driver;
    driver.install();

    // The slide shows on screen now; each new one is counted and its own timer slowed down,
    // since the bench ticks for it.
    const auto slideShow = [&root](const char *name) -> QObject * {
        auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
        return item ? item->property("viewModel").value<QObject *>() : nullptr;
    };
    const auto adopt = [&figures](QObject *model, bool idle) {
        if (!model || model->property("benchPaced").toBool())
            return;
        model->setProperty("benchPaced", true);
        ++(idle ? figures.idleViews : figures.barViews);
        if (auto *m = qobject_cast<WidgetIdleModel *>(model)) {
            m->setTimerInterval(24 * 3600 * 1000);
            QObject::connect(m, &WidgetIdleModel::animateRequested,
                             [&figures] { ++figures.idleSlides; });
        } else if (auto *b = qobject_cast<WidgetPromoBarModel *>(model)) {
            b->setTimerInterval(24 * 3600 * 1000);
            QObject::connect(b, &WidgetPromoBarModel::animateRequested,
                             [&figures] { ++figures.barSlides; });
        }
    };

    const qint64 windowMicros = 30LL * 60 * 1000 * 1000;
    qint64 nextWindow = now + windowMicros;
    const int stepsPerHour = 3600 / kHourStepS;
    const int steps = hours * stepsPerHour;
    const int stepsPer10Min = 600 / kHourStepS;
    QElapsedTimer clock;
    clock.start();
    for (int step = 0; step < steps; ++step) {
        const int order = step / kOrderCycleSteps;
        const int inOrder = step % kOrderCycleSteps;
        if (inOrder < kContextSteps) {
            rabbit.onMessage(hourMessage(local, hourContext(pictures, order, inOrder), now));
            ++figures.contexts;
            if (inOrder == 0)
                ++figures.orders;
        }
        // The screen rebuilds on the store's event; a new view's pages come with the frame.
        QCoreApplication::processEvents();
        frame();
        QObject *idle = slideShow("widgetIdle");
        QObject *bar = slideShow("widgetPromoBar");
        adopt(idle, true);
        adopt(bar, false);
        if (auto *m = qobject_cast<WidgetIdleModel *>(idle))
            m->tick();
        if (auto *b = qobject_cast<WidgetPromoBarModel *>(bar))
            b->tick();
        for (int t = 0; t < 8; ++t) {
            QCoreApplication::processEvents();
            if (!driver.isRunning())
                break;
            driver.step(250);
            frame();
        }
        now += qint64(kHourStepS) * 1000 * 1000;
        if (now >= nextWindow) {
            health.logWindowSummary();
            nextWindow += windowMicros;
        }
        if (step == 0 || (step + 1) % stepsPer10Min == 0)
            figures.rss << HourFigures::Sample { (step + 1) * kHourStepS / 60, rssKb(),
                                                 di<LimitedConsoleOutput>().getCash().size() };
    }
    figures.elapsedMs = clock.elapsed();
    figures.steps = steps;
    driver.uninstall();
    root.reset();
    view.reset();
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    int contexts = kContexts;
    int ticks = kTicks;
    int hours = 0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--hour") == 0) {
            hours = 1;
        } else if (std::strcmp(argv[i], "--hours") == 0 && hasValue) {
            hours = qMax(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            contexts = kContexts / 10;
            ticks = kTicks / 10;
        } else if (std::strcmp(argv[i], "--contexts") == 0 && hasValue) {
            contexts = qMax(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--ticks") == 0 && hasValue) {
            ticks = qMax(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: bench_soak [--quick] [--contexts N] [--ticks N]\n"
                         "       bench_soak --hour | --hours N\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // A frame as soon as one is asked for, not 5 ms later.
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("GuestScreenBench"));
    app.setApplicationName(QStringLiteral("bench_soak"));

    qint64 now = QDateTime(QDate(2024, 5, 1), QTime(8, 0)).toMSecsSinceEpoch() * 1000;
    UtilsClock::setSource([&now] { return now; });

    QTemporaryDir dir;
    ToolsStorage::setFilePathOverride(dir.filePath(QStringLiteral("storage.json")));
    if (hours > 0) {
        // The home screen's services beside the listener's.
        ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));
    } else {
        setupSupportDI({});
        AppSupport::init();
    }
    LinkServices::registerAll(dir.filePath(QStringLiteral("secrets")));

    bool initialised = false;
    di<ServiceTerminals>().init([&initialised] { initialised = true; });
    for (int i = 0; i < 200 && !initialised; ++i)
        spin(10);
    di<ServicePayloads>().setData(LinkServices::pluginPayload(kSoakPos, QStringLiteral("plugin")));
    ServiceConnectionHealth &health = di<ServiceConnectionHealth>();
    health.init();
    ServiceRabbit &rabbit = di<ServiceRabbit>();
    rabbit.setSession(di<ServiceTerminals>().rabbitSession());
    const QString local = di<ServiceTerminals>().terminalId();

    if (hours > 0) {
        HourFigures hour;
        if (!runHour(hours, now, rabbit, health, local, hour))
            return 1;
        std::printf("bench_soak: %d simulated hours at the till, 1920x1080: %d orders, %d contexts"
                    " (%s ignored), %d frames (%d missed), idle slides %d in %d shows, bar slides"
                    " %d in %d bars, %.1f s\n",
                    hours, hour.orders, hour.contexts,
                    qPrintable(health.ignoredByReason().toText()), hour.frames, hour.missedFrames,
                    hour.idleSlides, hour.idleViews, hour.barSlides, hour.barViews,
                    double(hour.elapsedMs) / 1000);
        std::printf("bench_soak: RSS");
        for (const HourFigures::Sample &sample : std::as_const(hour.rss))
            std::printf(" | %d min %ld kB", sample.minute, sample.rssKb);
        std::printf("\nbench_soak: log events held");
        for (const HourFigures::Sample &sample : std::as_const(hour.rss))
            std::printf(" | %d min %lld", sample.minute, static_cast<long long>(sample.logEvents));
        const long first = hour.rss.size() > 1 ? hour.rss.at(1).rssKb : -1;
        std::printf("\nbench_soak: RSS growth from 10 min to the end %+ld kB\n",
                    hour.rss.isEmpty() ? 0 : hour.rss.last().rssKb - first);
        Registry::instance().reset();
        UtilsClock::setSource({});
        ScreenTest::resetViewServices();
        return 0;
    }

    const qint64 windowMicros = 30LL * 60 * 1000 * 1000;
    qint64 nextWindow = now + windowMicros;
    int windows = 0;
    long rss[3] = { -1, -1, -1 };
    QElapsedTimer contextsClock;
    contextsClock.start();
    for (int i = 0; i < contexts; ++i) {
        if (i == qMin(1000, contexts / 10))
            rss[0] = rssKb(); // after the first orders: the working set is in place
        if (i == contexts / 2)
            rss[1] = rssKb();
        rabbit.onMessage(soakMessage(local, i, now));
        now += kStepMicros;
        if (now >= nextWindow) {
            health.logWindowSummary();
            nextWindow += windowMicros;
            ++windows;
        }
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    spin(50);
    rss[2] = rssKb();
    const qint64 contextsMs = contextsClock.elapsed();

    const auto ignored = health.ignoredByReason();
    std::printf("bench_soak: %d contexts, %.1f simulated hours, %d health windows, "
                "ignored %s, %.1f s\n",
                contexts, double(contexts) * double(kStepMicros) / 3.6e9, windows,
                qPrintable(ignored.toText()), double(contextsMs) / 1000);
    std::printf("bench_soak: RSS start %ld kB | middle %ld kB | end %ld kB | growth %+ld kB\n",
                rss[0], rss[1], rss[2], rss[2] - rss[0]);
    std::fflush(stdout);
    Registry::instance().reset();
    UtilsClock::setSource({});

    SlideShowFigures slides;
    if (!runSlideShows(ticks, slides))
        return 1;
    std::printf("bench_soak: slide shows, %d ticks each (%.1f simulated hours), %d frames "
                "(%d missed), idle picture changed %d times, promotion bar %d times, %d slides "
                "stuck, %.1f s\n",
                slides.ticks, double(slides.ticks) * 6 / 3600, slides.frames, slides.missedFrames,
                slides.idleChanges, slides.barChanges, slides.stuckSlides,
                double(slides.elapsedMs) / 1000);
    std::printf("bench_soak: slide shows RSS start %ld kB | middle %ld kB | end %ld kB | growth "
                "%+ld kB\n",
                slides.rss[0], slides.rss[1], slides.rss[2], slides.rss[2] - slides.rss[0]);
    return 0;
}
