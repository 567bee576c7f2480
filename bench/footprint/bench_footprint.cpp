// What the guest screen costs the till's PC: for --seconds (default 30) at 1920x1080, the frames
// drawn and the CPU time of the process, per minute,
//   - while a 50-line order stands on the home screen, beside a window of the same size whose
//     one text stands still (goal: no frame at all when nothing changes);
//   - while the idle slide show runs (four greeting pictures, one every 6 s), beside a minimal
//     QML scene sliding the same pictures the same way (goal: <= 1.2x its CPU).
// Offscreen with the software renderer unless QT_QPA_PLATFORM / QT_QUICK_BACKEND say otherwise.
//
//   bench_footprint [--seconds N]
#include "AppContext.h"
#include "BenchOrderContext.h"
#include "BenchPicture.h"
#include "GsQmlPlugins.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "ViewTestSupport.h"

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
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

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
        + QByteArray::number(pictures.size())
        + "] } }\n"
          "  NumberAnimation { id: slide; target: pages; property: \"contentX\";"
          " duration: 500; easing.type: Easing.InOutQuad }\n"
          "  Timer { interval: 6000; repeat: true; running: true; onTriggered: {"
          " slide.from = pages.contentX; slide.to = pages.contentX + pages.width;"
          " slide.start() } }\n"
          "}\n";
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
};

// Shows `qml` full size, lets it settle, then counts the frames and the CPU time while it stands.
Standing measureStanding(QQuickView *view, const QSize &size, const QByteArray &qml,
                         const QString &url, int seconds)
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
    Standing standing;
    const auto counter = QObject::connect(view, &QQuickWindow::frameSwapped, view,
                                          [&standing] { ++standing.frames; });
    const double cpuBefore = cpuSeconds();
    settle(seconds * 1000);
    standing.cpuS = cpuSeconds() - cpuBefore;
    QObject::disconnect(counter);
    return standing;
}

void print(const char *what, const Standing &s, int seconds)
{
    const double perMinute = 60.0 / seconds;
    std::printf("%-34s frames %5d in %d s (%7.1f/min)   CPU %6.3f s in %d s (%6.3f s/min)\n", what,
                s.frames, seconds, s.frames * perMinute, s.cpuS, seconds, s.cpuS * perMinute);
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
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--seconds"))
            seconds = std::max(1, args.at(i + 1).toInt());
    }
    ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));
    const QSize size(1920, 1080);
    std::printf("bench_footprint: %dx%d, %s / %s, %d s standing each\n", size.width(),
                size.height(), qgetenv("QT_QPA_PLATFORM").constData(),
                qgetenv("QT_QUICK_BACKEND").constData(), seconds);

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
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        di<ServiceAppContext>().setContext(bench::orderContext(50, 0));
        home = measureStanding(view.get(), size,
                               "import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n",
                               QStringLiteral("qrc:/bench/Home.qml"), seconds);
    }
    print("home screen, 50-line order standing", home, seconds);
    std::printf("goal: no frame while nothing changes: %s\n", home.frames == 0 ? "met" : "NOT MET");
    std::fflush(stdout);

    QTemporaryDir dir;
    QStringList pictures;
    for (int i = 0; i < 4; ++i)
        pictures << bench::writePicture(dir, QStringLiteral("greeting%1.png").arg(i), i * 70,
                                        QSize(1024, 768));
    Standing plainSlides;
    {
        auto view = std::make_unique<QQuickView>();
        plainSlides = measureStanding(view.get(), size, minimalSlides(pictures),
                                      QStringLiteral("qrc:/bench/Slides.qml"), seconds);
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
        idle = measureStanding(view.get(), size,
                               "import QtQuick\nimport GuestScreen.Home\nWidgetIdle {}\n",
                               QStringLiteral("qrc:/bench/Idle.qml"), seconds);
    }
    print("idle slide show", idle, seconds);
    const double cpuRatio = plainSlides.cpuS > 0 ? idle.cpuS / plainSlides.cpuS : -1;
    const double frameRatio
        = plainSlides.frames > 0 ? double(idle.frames) / plainSlides.frames : -1;
    std::printf("idle slide show / minimal: CPU %.2fx, frames %.2fx   goal CPU <= 1.2x: %s\n",
                cpuRatio, frameRatio, cpuRatio > 0 && cpuRatio <= 1.2 ? "met" : "NOT MET");
    ScreenTest::resetViewServices();
    return 0;
}
