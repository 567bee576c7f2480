// What the guest screen costs the till's PC: for --seconds (default 30) at 1920x1080, the frames
// drawn and the CPU time of the process, per minute,
//   - while a 50-line order stands on the home screen, beside a window of the same size whose
//     one text stands still (goal: no frame at all when nothing changes);
//   - while the idle slide show runs (four greeting pictures, one every 6 s), beside a minimal
//     QML scene sliding the same pictures the same way (goal: <= 1.2x its CPU);
//   - while the promotion bar pages (an order with eight recommended dishes and two promotions:
//     two pages of four cards, two promotion pages), on the home screen with the order and
//     alone at the same place, beside a minimal QML scene paging the same pictures and texts at
//     the same size the same way (goal: <= 1.2x its CPU).
// Each minimal slide show waits its 6 s after a slide arrives, as the screen's do, so both
// sides draw the same number of slides a minute (printed).
// Offscreen with the software renderer unless QT_QPA_PLATFORM / QT_QUICK_BACKEND say otherwise.
//
//   bench_footprint [--seconds N] [--rows standing,idle,bar,bar-home]
#include "AppContext.h"
#include "BenchOrderContext.h"
#include "BenchPicture.h"
#include "GsQmlPlugins.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "ViewTestSupport.h"
#include "WidgetIdleModel.h"
#include "WidgetPromoBarModel.h"
#include "WidgetRecommendationModel.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// The plain slide show's clock: a slide of 500 ms (InOutQuad) 6 s after the last one arrived,
// counted in `slides`.
QByteArray slideShowTail(const QByteArray &list)
{
    return "  property int slides: 0\n"
           "  NumberAnimation { id: slide; target: "
        + list
        + "; property: \"contentX\"; duration: 500; easing.type: Easing.InOutQuad;"
          " onFinished: wait.restart() }\n"
          "  Timer { id: wait; interval: 6000; running: true; onTriggered: { ++slides;"
          " slide.from = "
        + list + ".contentX; slide.to = " + list + ".contentX + " + list
        + ".width; slide.start() } }\n";
}

// The idle view's slide, done the plain way: the same pictures in a horizontal list moved on
// by one page every 6 s in 500 ms, InOutQuad.
QByteArray minimalSlides(const QStringList &pictures)
{
    return "import QtQuick\nRectangle { color: \"black\"\n"
           "  ListView { id: pages; anchors.fill: parent; orientation: ListView.Horizontal;"
           " interactive: false; cacheBuffer: 0; model: 100000\n"
           "    delegate: Image { required property int index; width: pages.width;"
           " height: pages.height; asynchronous: true; fillMode: Image.PreserveAspectCrop;"
           " source: [\""
        + pictures.join(QStringLiteral("\",\"")).toUtf8() + "\"][index % "
        + QByteArray::number(pictures.size()) + "] } }\n" + slideShowTail("pages") + "}\n";
}

double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Standing
{
    int frames = 0;
    double cpuS = 0;
    int slides = -1; // slides begun while counted, where the scene says
};

// How many slides a scene has begun so far.
using SlideCounter = std::function<int(QQuickItem *root)>;

int qmlSlides(QQuickItem *root)
{
    return root->property("slides").toInt();
}

// Where the promotion bar stands on the home screen, and the measures of its pages.
struct BarPlace
{
    QRectF rect;
    double side = 0;
    double inset = 0;
    double cardsBottomInset = 0;
    double gapWidth = 10;
    double gapHeight = 10;
    double radius = 0;
};

QString quoted(const QStringList &items)
{
    QStringList escaped;
    for (QString item : items)
        escaped << QLatin1Char('"') + item.replace(QLatin1Char('"'), QLatin1String("\\\""))
                + QLatin1Char('"');
    return QLatin1Char('[') + escaped.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The promotion bar done the plain way, at the bar's place and with its measures: pages of
// four dish cards (picture, name, size and price) and promotion pages (picture fitted to the
// width, tags, name), slid like the bar, with dots for the slide on screen.
QByteArray minimalPromoBar(const BarPlace &place, const QList<Recommendation> &dishes,
                           const QList<Promotion> &promotions)
{
    QStringList dishPictures, dishNames, promoPictures, promoNames;
    for (const Recommendation &r : dishes) {
        dishPictures << r.imageUrl;
        dishNames << r.name;
    }
    for (const Promotion &p : promotions) {
        promoPictures << p.imageUrl;
        promoNames << p.name;
    }
    const int cardPages = int((dishes.size() + 3) / 4);
    const int slides = cardPages + int(promotions.size());
    const double inner = place.side - 2 * place.inset;
    const double cardWidth = std::floor(std::min((inner - place.gapWidth) / 2,
                                                 (inner - place.cardsBottomInset - place.gapHeight)
                                                     / 2 * WidgetRecommendationModel::kAspect));
    const WidgetRecommendationModel::Geometry card
        = WidgetRecommendationModel::geometry(cardWidth, false);
    const auto n = [](double v) {
        return QByteArray::number(v, 'f', 1);
    };
    QByteArray qml = "import QtQuick\nRectangle { color: \"#f2f2f2\"\n";
    qml += "  readonly property var dishPictures: " + quoted(dishPictures).toUtf8() + "\n";
    qml += "  readonly property var dishNames: " + quoted(dishNames).toUtf8() + "\n";
    qml += "  readonly property var promoPictures: " + quoted(promoPictures).toUtf8() + "\n";
    qml += "  readonly property var promoNames: " + quoted(promoNames).toUtf8() + "\n";
    qml += "  Item { x: " + n(place.rect.x()) + "; y: " + n(place.rect.y())
        + "; width: " + n(place.rect.width()) + "; height: " + n(place.rect.height()) + "\n";
    qml += "  ListView { id: pages; width: parent.width; height: " + n(place.side)
        + "; anchors.bottom: parent.bottom; orientation: ListView.Horizontal;"
          " interactive: false; cacheBuffer: 0; clip: true; model: 100000\n";
    qml += "    delegate: Item { id: page; required property int index;"
           " readonly property int slide: index % "
        + QByteArray::number(slides) + "; readonly property bool cards: slide < "
        + QByteArray::number(cardPages) + "; width: pages.width; height: pages.height\n";
    qml += "      Rectangle { width: " + n(place.side) + "; height: " + n(place.side)
        + "; x: Math.round((parent.width - width) / 2); color: \"white\"; radius: "
        + n(place.radius) + "; clip: true\n";
    // A page of cards: two rows of two from the bottom, clear of the dots.
    qml += "        Grid { visible: page.cards; columns: 2; spacing: " + n(place.gapWidth)
        + "; anchors.horizontalCenter: parent.horizontalCenter; anchors.bottom: parent.bottom;"
          " anchors.bottomMargin: "
        + n(place.inset + place.cardsBottomInset) + "\n";
    qml += "          Repeater { model: page.cards ? 4 : 0\n";
    qml += "            Rectangle { id: card; required property int index; readonly property int"
           " dish: page.slide * 4 + index; width: "
        + n(cardWidth) + "; height: " + n(card.height) + "; radius: 15; color: \"#fafafa\"\n";
    qml += "              Image { width: parent.width; height: " + n(card.pictureHeight)
        + "; asynchronous: true; fillMode: Image.PreserveAspectCrop;"
          " sourceSize.width: width; source: dishPictures[card.dish % dishPictures.length] }\n";
    qml += "              Text { x: " + n(card.inset) + "; y: " + n(card.pictureHeight + card.inset)
        + "; width: parent.width - " + n(2 * card.inset) + "; height: " + n(card.nameHeight)
        + "; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight;"
          " font.pixelSize: 14; text: dishNames[card.dish % dishNames.length] }\n";
    qml += "              Text { x: " + n(card.inset)
        + "; anchors.bottom: parent.bottom;"
          " anchors.bottomMargin: "
        + n(card.inset + card.bottomGap) + "; font.pixelSize: 12; text: \"300 г\" }\n";
    qml += "              Text { anchors.right: parent.right; anchors.rightMargin: " + n(card.inset)
        + "; anchors.bottom: parent.bottom; anchors.bottomMargin: " + n(card.inset + card.bottomGap)
        + "; font.pixelSize: 12; text: \"450 ₽\" }\n";
    qml += "            } } }\n";
    // A promotion page: its picture at the bottom, tags and the name over it.
    qml += "        Image { visible: !page.cards; anchors.bottom: parent.bottom; width: "
           "parent.width;"
           " fillMode: Image.PreserveAspectFit; asynchronous: true; sourceSize.width: width;"
           " source: page.cards ? \"\" : promoPictures[(page.slide - "
        + QByteArray::number(cardPages) + ") % promoPictures.length] }\n";
    qml += "        Column { visible: !page.cards; x: 20; y: 20; width: parent.width - 40;"
           " spacing: 10\n";
    qml += "          Row { spacing: 5; Repeater { model: [\"Акция\", \"Будни\"];"
           " Rectangle { required property string modelData; height: 20; width: tag.implicitWidth"
           " + 10; radius: 4; color: \"#e0a030\"; Text { id: tag; x: 5; anchors.verticalCenter:"
           " parent.verticalCenter; font.pixelSize: 14; text: parent.modelData } } } }\n";
    qml += "          Text { width: parent.width; wrapMode: Text.Wrap; maximumLineCount: 3;"
           " font.pixelSize: 40; color: \"white\"; text: page.cards ? \"\" : promoNames[(page.slide"
           " - "
        + QByteArray::number(cardPages) + ") % promoNames.length] }\n";
    qml += "        } } } }\n";
    // The dots of the slide on screen.
    qml += "  Row { anchors.horizontalCenter: parent.horizontalCenter; anchors.bottom:"
           " parent.bottom; anchors.bottomMargin: 20; spacing: 5\n";
    qml += "    Repeater { model: " + QByteArray::number(slides)
        + "; Rectangle { required property int index; width: 10; height: 10; radius: 5;"
          " color: index === Math.round(pages.contentX / pages.width) % "
        + QByteArray::number(slides) + " ? \"#e0a030\" : \"#c0c0c0\" } } }\n";
    qml += "  }\n";
    qml += slideShowTail("pages") + "}\n";
    return qml;
}

// The order of the promotion bar's rows: a 10-line order with eight recommended dishes (two
// pages of four) and two promotions, all pictures files in `dir`.
AppContext promoContext(const QTemporaryDir &dir)
{
    AppContext context = bench::orderContext(10, 0);
    Order order = *context.order;
    for (int i = 0; i < 8; ++i) {
        Recommendation r;
        r.name = QStringLiteral("Блюдо дня номер %1 с длинным названием").arg(i + 1);
        r.imageUrl = bench::writePicture(dir, QStringLiteral("dish%1.png").arg(i), i * 40,
                                         QSize(800, 600));
        r.price = Decimal(450 + i);
        r.weight = Decimal(300);
        r.weightType = QStringLiteral("г");
        order.loyalty.recommendations << r;
    }
    for (int i = 0; i < 2; ++i) {
        Promotion p;
        p.name = QStringLiteral("Скидка @GENERAL@20%@GENERAL@ на всё меню %1").arg(i + 1);
        p.tags = { QStringLiteral("Акция"), QStringLiteral("Будни") };
        p.imageUrl = bench::writePicture(dir, QStringLiteral("promo%1.png").arg(i), 200 + i * 30,
                                         QSize(1200, 1200));
        order.loyalty.promotions << p;
    }
    context.order = order;
    return context;
}

WidgetPromoBarModel *barModel(QQuickItem *root)
{
    auto *bar = root->objectName() == QLatin1String("widgetPromoBar")
        ? root
        : root->findChild<QQuickItem *>(QStringLiteral("widgetPromoBar"));
    return bar ? bar->property("viewModel").value<WidgetPromoBarModel *>() : nullptr;
}

// Shows `qml` full size, lets it settle, then counts the frames and the CPU time while it stands.
Standing measureStanding(QQuickView *view, const QSize &size, const QByteArray &qml,
                         const QString &url, int seconds, const SlideCounter &slides = {},
                         const std::function<void(QQuickItem *)> &settled = {})
{
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl(url));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return { -1, -1 };
    }
    root->setParentItem(view->contentItem());
    root->setSize(QSizeF(size));
    view->resize(size);
    view->show();
    // Start-up work, the first pictures and the list's first layout are not part of it.
    settle(3000);
    if (settled)
        settled(root.get());
    Standing standing;
    const auto counter = QObject::connect(view, &QQuickWindow::frameSwapped, view,
                                          [&standing] { ++standing.frames; });
    const int slidesBefore = slides ? slides(root.get()) : 0;
    const double cpuBefore = cpuSeconds();
    settle(seconds * 1000);
    standing.cpuS = cpuSeconds() - cpuBefore;
    if (slides)
        standing.slides = slides(root.get()) - slidesBefore;
    QObject::disconnect(counter);
    return standing;
}

void print(const char *what, const Standing &s, int seconds)
{
    const double perMinute = 60.0 / seconds;
    std::printf("%-38s frames %5d in %d s (%7.1f/min)   CPU %6.3f s in %d s (%6.3f s/min)", what,
                s.frames, seconds, s.frames * perMinute, s.cpuS, seconds, s.cpuS * perMinute);
    if (s.slides > 0)
        std::printf("   slides %d (%.1f frames, %.1f ms CPU a slide)", s.slides,
                    double(s.frames) / s.slides, 1000 * s.cpuS / s.slides);
    std::printf("\n");
}

void printRatio(const char *what, const Standing &screen, const Standing &plain)
{
    // A window of N seconds holds one slide more or less depending on where it starts: where
    // both sides count slides, the cost of a slide is compared.
    const bool perSlide = screen.slides > 0 && plain.slides > 0;
    const double screenCpu = perSlide ? screen.cpuS / screen.slides : screen.cpuS;
    const double plainCpu = perSlide ? plain.cpuS / plain.slides : plain.cpuS;
    const double screenFrames = perSlide ? double(screen.frames) / screen.slides : screen.frames;
    const double plainFrames = perSlide ? double(plain.frames) / plain.slides : plain.frames;
    const double cpuRatio = plainCpu > 0 ? screenCpu / plainCpu : -1;
    const double frameRatio = plainFrames > 0 ? screenFrames / plainFrames : -1;
    std::printf("%s / minimal%s: CPU %.2fx, frames %.2fx   goal CPU <= 1.2x: %s\n", what,
                perSlide ? ", a slide" : "", cpuRatio, frameRatio,
                cpuRatio > 0 && cpuRatio <= 1.2 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    int seconds = 30;
    QStringList rows = { QStringLiteral("standing"), QStringLiteral("idle"), QStringLiteral("bar"),
                         QStringLiteral("bar-home") };
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--seconds"))
            seconds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(i + 1).split(QLatin1Char(','));
    }
    const auto wants = [&rows](const char *row) {
        return rows.contains(QLatin1String(row));
    };
    ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));
    const QSize size(1920, 1080);
    // Every row's scale, as the screen's window gives it.
    di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
    std::printf("bench_footprint: %dx%d, %s / %s, %d s standing each\n", size.width(),
                size.height(), qgetenv("QT_QPA_PLATFORM").constData(),
                qgetenv("QT_QUICK_BACKEND").constData(), seconds);

    QTemporaryDir dir;
    if (wants("standing")) {
        Standing floor;
        {
            auto view = std::make_unique<QQuickView>();
            floor = measureStanding(view.get(), size,
                                    "import QtQuick\nRectangle { color: \"white\"\n"
                                    "Text { anchors.centerIn: parent; font.pixelSize: 32;"
                                    " text: \"Итого 1000 ₽\" } }\n",
                                    QStringLiteral("qrc:/bench/Floor.qml"), seconds);
        }
        print("minimal, one standing text", floor, seconds);
        std::fflush(stdout);

        Standing home;
        {
            auto view = std::make_unique<QQuickView>();
            view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            di<ServiceAppContext>().setContext(bench::orderContext(50, 0));
            home = measureStanding(view.get(), size,
                                   "import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n",
                                   QStringLiteral("qrc:/bench/Home.qml"), seconds);
        }
        print("home screen, 50-line order standing", home, seconds);
        std::printf("goal: no frame while nothing changes: %s\n",
                    home.frames == 0 ? "met" : "NOT MET");
        std::fflush(stdout);
    }

    if (wants("idle")) {
        QStringList pictures;
        for (int i = 0; i < 4; ++i)
            pictures << bench::writePicture(dir, QStringLiteral("greeting%1.png").arg(i), i * 70,
                                            QSize(1024, 768));
        Standing plainSlides;
        {
            auto view = std::make_unique<QQuickView>();
            plainSlides
                = measureStanding(view.get(), size, minimalSlides(pictures),
                                  QStringLiteral("qrc:/bench/Slides.qml"), seconds, qmlSlides);
        }
        print("minimal, the same slides", plainSlides, seconds);
        std::fflush(stdout);
        Standing idle;
        {
            AppContext context;
            context.greetingPromoImages = pictures;
            di<ServiceAppContext>().setContext(context);
            auto view = std::make_unique<QQuickView>();
            view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            int idleSlides = 0;
            idle = measureStanding(
                view.get(), size, "import QtQuick\nimport GuestScreen.Home\nWidgetIdle {}\n",
                QStringLiteral("qrc:/bench/Idle.qml"), seconds,
                [&idleSlides](QQuickItem *) { return idleSlides; },
                [&idleSlides](QQuickItem *root) {
                    auto *model = root->property("viewModel").value<WidgetIdleModel *>();
                    if (model)
                        QObject::connect(model, &WidgetIdleModel::animateRequested, root,
                                         [&idleSlides] { ++idleSlides; });
                });
        }
        print("idle slide show", idle, seconds);
        printRatio("idle slide show", idle, plainSlides);
        std::fflush(stdout);
    }

    if (wants("bar") || wants("bar-home")) {

        // The promotion bar paging on the home screen, with the order beside it.
        const AppContext promo = promoContext(dir);
        di<ServiceAppContext>().setContext(promo);
        BarPlace place;
        int barSlides = 0;
        const SlideCounter countBarSlides = [&barSlides](QQuickItem *) {
            return barSlides;
        };
        const auto watchBar = [&barSlides, &place](QQuickItem *root) {
            auto *bar = root->objectName() == QLatin1String("widgetPromoBar")
                ? root
                : root->findChild<QQuickItem *>(QStringLiteral("widgetPromoBar"));
            WidgetPromoBarModel *model = barModel(root);
            if (!bar || !model) {
                std::fprintf(stderr, "bench_footprint: no promotion bar\n");
                return;
            }
            place.rect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
            place.side = std::floor(std::min({ model->slideSide(), bar->width(), bar->height() }));
            place.inset = model->slideInset();
            place.cardsBottomInset = model->cardsBottomInset();
            place.gapWidth = model->gapWidth();
            place.gapHeight = model->gapHeight();
            place.radius = model->cornerRadius();
            barSlides = 0;
            QObject::connect(model, &WidgetPromoBarModel::animateRequested, root,
                             [&barSlides] { ++barSlides; });
        };
        Standing homeBar;
        {
            auto view = std::make_unique<QQuickView>();
            view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            homeBar = measureStanding(view.get(), size,
                                      "import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n",
                                      QStringLiteral("qrc:/bench/HomePromo.qml"),
                                      wants("bar-home") ? seconds : 0, countBarSlides, watchBar);
        }
        if (place.side <= 0)
            return 1;
        std::printf("promotion bar at %.0f,%.0f %.0fx%.0f, slides %.0f px square, 4 slides (2 pages"
                    " of 4 dishes 800x600, 2 promotions 1200x1200)\n",
                    place.rect.x(), place.rect.y(), place.rect.width(), place.rect.height(),
                    place.side);
        if (wants("bar-home"))
            print("home screen, order, bar paging", homeBar, seconds);
        std::fflush(stdout);

        Standing plainBar;
        {
            auto view = std::make_unique<QQuickView>();
            plainBar
                = measureStanding(view.get(), size,
                                  minimalPromoBar(place, promo.order->loyalty.recommendations,
                                                  promo.order->loyalty.promotions),
                                  QStringLiteral("qrc:/bench/PromoBar.qml"), seconds, qmlSlides);
        }
        print("minimal, the same bar", plainBar, seconds);
        std::fflush(stdout);

        Standing bar;
        if (wants("bar")) {
            auto view = std::make_unique<QQuickView>();
            view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            const QByteArray qml = "import QtQuick\nimport GuestScreen.Promo\nItem {"
                                   " WidgetPromoBar { objectName: \"widgetPromoBar\"; x: "
                + QByteArray::number(place.rect.x()) + "; y: " + QByteArray::number(place.rect.y())
                + "; width: " + QByteArray::number(place.rect.width())
                + "; height: " + QByteArray::number(place.rect.height()) + " } }\n";
            bar = measureStanding(view.get(), size, qml, QStringLiteral("qrc:/bench/Promo.qml"),
                                  seconds, countBarSlides, watchBar);
        }
        if (wants("bar")) {
            print("promotion bar alone, the same place", bar, seconds);
            printRatio("promotion bar", bar, plainBar);
        }
        if (wants("bar-home"))
            printRatio("home screen with the bar", homeBar, plainBar);
    }
    ScreenTest::resetViewServices();
    return 0;
}
