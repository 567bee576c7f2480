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
#include "AppContext.h"
#include "AppSupport.h"
#include "BenchPicture.h"
#include "GsQmlPlugins.h"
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
#include <cstdio>
#include <cstring>
#include <memory>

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
    QQmlComponent component(view->engine());
    component.setData("import QtQuick\nimport GuestScreen.Promo\nimport GuestScreen.Home\n"
                      "Item {\n"
                      "  WidgetIdle { objectName: \"idle\"; width: 400; height: 600 }\n"
                      "  WidgetPromoBar { objectName: \"bar\"; x: 416; y: 16;"
                      " width: 368; height: 568 }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/bench/SoakSlides.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    root->setParentItem(view->contentItem());
    root->setSize(QSizeF(size));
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

    // Each frame is waited for in an event loop, as the program runs: views and pictures let go
    // during the slides are deleted there (processEvents alone, outside any loop, never does).
    QEventLoop frameLoop;
    QTimer frameTimeout;
    frameTimeout.setSingleShot(true);
    frameTimeout.setInterval(2000);
    bool swapped = false;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, &frameLoop, [&] {
        swapped = true;
        frameLoop.quit();
    });
    QObject::connect(&frameTimeout, &QTimer::timeout, &frameLoop, &QEventLoop::quit);
    const auto frame = [&] {
        swapped = false;
        view->update();
        frameTimeout.start();
        frameLoop.exec();
        frameTimeout.stop();
        ++(swapped ? figures.frames : figures.missedFrames);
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

} // namespace

int main(int argc, char *argv[])
{
    int contexts = kContexts;
    int ticks = kTicks;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--quick") == 0) {
            contexts = kContexts / 10;
            ticks = kTicks / 10;
        } else if (std::strcmp(argv[i], "--contexts") == 0 && hasValue) {
            contexts = qMax(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--ticks") == 0 && hasValue) {
            ticks = qMax(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_soak [--quick] [--contexts N] [--ticks N]\n");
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
    setupSupportDI({});
    AppSupport::init();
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
