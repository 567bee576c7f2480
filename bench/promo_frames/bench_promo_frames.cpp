// Prints p50 and p99 of the frame time (synchronisation, rendering and swap of one frame)
// while the promotion bar slides, over 50 transitions between pages of four dish cards with
// pictures and promotion pages with pictures. Target: p99 under 16 ms.
#include "AppContext.h"
#include "GsQmlPlugins.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "ViewTestSupport.h"
#include "WidgetPromoBarModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Saves a diagonal gradient from a to b and returns it as a file URL, the form an image source in
// QML takes. The file format follows from the suffix of name. The file lives only as long as dir,
// so dir must outlast the scene.
QString writePicture(const QTemporaryDir &dir, const QString &name, const QColor &a,
                     const QColor &b, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    painter.fillRect(image.rect(), gradient);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// Rounds p * (n - 1) to the nearest index of the sorted copy: for 200 frames p99 is 0.99 * 199 +
// 0.5 = 197.51, so index 197, the third largest. An empty vector would make size() - 1 wrap, so
// main returns before calling this without frames.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Keeps the event loop running for the given time, which the slide needs to advance and the window
// to draw.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Defaults only, and set before the application object because Qt reads them at start-up.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));

    // Declared before the view, so it is destroyed after it and the pictures stay on disk while
    // the scene can load them.
    QTemporaryDir dir;
    AppContext context;
    context.orderOpened = true;
    Order order;
    order.id = QStringLiteral("bench");
    // Eight dishes at four cards a page fill two pages. Each gets a picture file of its own, since
    // Qt Quick caches images by URL and a shared one would be loaded just once.
    for (int i = 0; i < 8; ++i) {
        Recommendation r;
        r.name = QStringLiteral("Блюдо дня номер %1 с длинным названием").arg(i + 1);
        // The hue goes from 0 to 280 in steps of 40, within the 0 to 359 that fromHsv accepts.
        r.imageUrl
            = writePicture(dir, QStringLiteral("dish%1.png").arg(i),
                           QColor::fromHsv(i * 40, 160, 220), QColor(40, 40, 40), QSize(800, 600));
        r.price = Decimal(450 + i);
        r.weight = Decimal(300);
        r.weightType = QStringLiteral("г");
        order.loyalty.recommendations << r;
    }
    for (int i = 0; i < 2; ++i) {
        Promotion p;
        p.name = QStringLiteral("!code!SALE%1!code! Скидка @GENERAL@20%@GENERAL@ на всё меню")
                     .arg(i + 1);
        p.tags = { QStringLiteral("Акция"), QStringLiteral("Будни") };
        p.imageUrl = writePicture(dir, QStringLiteral("promo%1.png").arg(i), QColor(30, 60, 90),
                                  QColor(230, 190, 100), QSize(1200, 1200));
        order.loyalty.promotions << p;
    }
    context.order = order;

    const QSize size(1920, 1080);
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->resize(size);
    // Scale and context are in place before the component is created, so the bar starts with its
    // pages filled.
    di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
    di<ServiceAppContext>().setContext(context);
    QQmlComponent component(view->engine());
    // The bar as the home screen's left panel holds it.
    component.setData("import QtQuick\nimport GuestScreen.Promo\n"
                      "Item { WidgetPromoBar { objectName: \"bar\"; x: 20; y: 300;"
                      " width: 620; height: 760 } }\n",
                      QUrl(QStringLiteral("qrc:/bench/Promo.qml")));
    // A raw pointer that main owns: setParentItem below makes the item visible in the window but
    // does not hand over ownership, hence the delete at the end.
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(view->contentItem());
    root->setSize(QSizeF(size));
    view->show();
    // Lets the first frames and the initial picture loading pass before anything is recorded.
    wait(500);
    auto *bar = root->findChild<QQuickItem *>(QStringLiteral("bar"));
    // Null if the bar was not found or its viewModel is of another type; both end the run below.
    auto *model = bar ? bar->property("viewModel").value<WidgetPromoBarModel *>() : nullptr;
    if (!model) {
        std::fprintf(stderr, "no promotion bar\n");
        return 1;
    }
    model->setTimerInterval(1000000); // the bench drives the transitions

    std::vector<double> frames;
    QElapsedTimer frameTimer;
    bool inFrame = false;
    // Direct connections run both handlers at the moment of the signal, on the thread that emits
    // it. Queued ones would add the delivery delay to the frame time.
    QObject::connect(
        view.get(), &QQuickWindow::beforeSynchronizing, view.get(),
        [&] {
            frameTimer.start();
            inFrame = true;
        },
        Qt::DirectConnection);
    bool recording = false;
    QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, view.get(),
        [&] {
            // A swap counts only if its start was seen and a transition is running, so frames
            // drawn between transitions or during start-up are left out.
            if (inFrame && recording)
                frames.push_back(double(frameTimer.nsecsElapsed()) / 1e6);
            inFrame = false;
        },
        Qt::DirectConnection);

    const int transitions = 50;
    for (int i = 0; i < transitions; ++i) {
        // Switched on before tick() so that the first frame of the slide is recorded as well.
        recording = true;
        model->tick();
        // The extra 100 ms lets the slide finish before the next tick, so transitions don't
        // overlap. Frames drawn in that tail are recorded too.
        wait(WidgetPromoBarModel::kSlideDurationMs + 100);
        recording = false;
    }
    std::printf("bench_promo_frames: %d transitions, 1920x1080, offscreen software\n", transitions);
    if (frames.empty()) {
        std::printf("no frames\n");
        return 1;
    }
    std::printf("frames=%zu p50=%.2f ms p99=%.2f ms (target p99 < 16 ms)\n", frames.size(),
                percentile(frames, 0.5), percentile(frames, 0.99));
    // The scene is deleted while the view's engine and the services still exist; the view itself
    // goes when main returns.
    delete root;
    ScreenTest::resetViewServices();
    return 0;
}
