// Prints p50 and p99 of the time from ServiceAppContext::setContext to the next swapped
// frame of the home screen, over 100 updates for each order size, at 1024x768 and 1920x1080,
// beside the floor of the same renderer: a window whose one text changes per update, measured
// the same way. Targets: p99 within 1.5x the floor at 50 lines, under 16 ms at 200 lines.
#include "AppContext.h"
#include "BenchOrderContext.h"
#include "GsQmlPlugins.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "ViewTestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Nearest-rank percentile, rounding half up on the index. For 100 samples p = 0.5 gives 0.5 * 99 +
// 0.5 = 50, the 51st smallest, and p = 0.99 gives 98.51, cut to 98, the second largest. The vector
// must not be empty, because size() - 1 would wrap; figuresOf checks that first. It is taken by
// value so that sorting leaves the caller's samples in order.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The -1 values stand for "no samples", which a real time can't be; main tests count and the sign
// before it divides.
struct Figures
{
    double p50 = -1;
    double p99 = -1;
    size_t count = 0;
};

Figures figuresOf(const std::vector<double> &samples)
{
    Figures figures;
    figures.count = samples.size();
    if (!samples.empty()) {
        figures.p50 = percentile(samples, 0.5);
        figures.p99 = percentile(samples, 0.99);
    }
    return figures;
}

// Waits in a nested event loop instead of sleeping, so animations, timers and redraws go on
// meanwhile.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// 100 updates: each runs change() and waits for the next swapped frame.
template<typename Change> std::vector<double> measureUpdates(QQuickView *view, Change change)
{
    std::vector<double> samples;
    for (int update = 1; update <= 100; ++update) {
        QEventLoop loop;
        QElapsedTimer timer;
        double elapsed = -1;
        // With the loop as context object the handler runs on this thread, and the connection ends
        // with the loop at the latest.
        const auto connection = QObject::connect(view, &QQuickWindow::frameSwapped, &loop, [&] {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        });
        // Gives up after a second without a frame. elapsed then stays -1 and the update adds no
        // sample, so the result can hold fewer than 100. The timer is bound to this loop, so a
        // late timeout can't end the next update's wait.
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        // Started before change(), so the work the change does synchronously is part of the
        // measured time.
        timer.start();
        change(update);
        // Asks for a frame even if the change left nothing to redraw; otherwise such an update
        // would run into the timeout.
        view->update();
        loop.exec();
        QObject::disconnect(connection);
        if (elapsed >= 0)
            samples.push_back(elapsed);
        // Let the scroll and the price column settle before the next update.
        settle(30);
    }
    return samples;
}

// The scene of `qml` full size in the view, shown and settled; none (and the error printed)
// when it does not load.
std::unique_ptr<QQuickItem> showScene(QQuickView *view, const QSize &size, const QByteArray &qml,
                                      const QString &url)
{
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl(url));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return {};
    }
    // This sets only the visual parent. The returned pointer stays the owner, so callers declare
    // it after the view and it is destroyed first.
    root->setParentItem(view->contentItem());
    // The view did not load this item itself, so it won't size it to the window.
    root->setSize(QSizeF(size));
    view->show();
    // Keeps the first frames, which include start-up work, out of the samples.
    settle(300);
    return root;
}

// Goes through the same showScene and measureUpdates as measureHome, so both figures carry the
// same waiting and event loop cost.
Figures measureFloor(const QSize &size)
{
    auto view = std::make_unique<QQuickView>();
    view->resize(size);
    std::unique_ptr<QQuickItem> root
        = showScene(view.get(), size,
                    "import QtQuick\nRectangle { color: \"white\"\n"
                    "property alias text: label.text\n"
                    "Text { id: label; anchors.centerIn: parent; font.pixelSize: 32 } }\n",
                    QStringLiteral("qrc:/bench/Floor.qml"));
    if (!root)
        return {};
    // The number runs from 1001 to 1100, so the text differs on each update and has to be drawn
    // again.
    const std::vector<double> samples = measureUpdates(view.get(), [&](int update) {
        root->setProperty("text", QStringLiteral("Итого %1 ₽").arg(1000 + update));
    });
    return figuresOf(samples);
}

Figures measureHome(const QSize &size, int lines)
{
    auto view = std::make_unique<QQuickView>();
    // Must precede showScene, which resolves the GuestScreen.Home import when it compiles the
    // scene.
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->resize(size);
    // Scale and first context are set before the scene exists, so it is built with the order
    // already in place. The timed updates then start at 1, after this 0.
    di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
    di<ServiceAppContext>().setContext(bench::orderContext(lines, 0));
    std::unique_ptr<QQuickItem> root
        = showScene(view.get(), size, "import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n",
                    QStringLiteral("qrc:/bench/Home.qml"));
    if (!root)
        return {};
    const std::vector<double> samples = measureUpdates(view.get(), [&](int update) {
        di<ServiceAppContext>().setContext(bench::orderContext(lines, update));
    });
    // The scene goes while its view and engine are still alive.
    root.reset();
    return figuresOf(samples);
}

} // namespace

int main(int argc, char *argv[])
{
    // Both variables are read when Qt starts up, so they must be set before the application
    // object. A value already in the environment wins, which lets the bench run on another
    // platform or backend.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    // Has to come before the first measureHome, which looks up its services through di.
    ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));

    std::printf("bench_home_frame: setContext -> next frame, offscreen software, 100 updates; "
                "floor = one text changed per update\n");
    for (const QSize size : { QSize(1024, 768), QSize(1920, 1080) }) {
        // Measured once per window size and shared by the three order sizes below.
        const Figures floor = measureFloor(size);
        std::printf("%dx%d floor: p50=%.2f ms p99=%.2f ms\n", size.width(), size.height(),
                    floor.p50, floor.p99);
        for (const int lines : { 10, 50, 200 }) {
            const Figures home = measureHome(size, lines);
            if (home.count == 0) {
                std::printf("%dx%d lines=%d no frames\n", size.width(), size.height(), lines);
                continue;
            }
            // A floor without samples is -1, which makes the ratio -1 too, and the 50 line target
            // then prints as not met. With a floor p99 of 8 ms, a home p99 of 12 ms gives 1.5 and
            // just meets it.
            const double p50Ratio = floor.p50 > 0 ? home.p50 / floor.p50 : -1;
            const double p99Ratio = floor.p99 > 0 ? home.p99 / floor.p99 : -1;
            QString target;
            // Orders of 10 lines have no target, so their row ends with an empty text.
            if (lines == 50)
                target = QStringLiteral("target p99 <= 1.5x floor: %1")
                             .arg(p99Ratio > 0 && p99Ratio <= 1.5 ? QStringLiteral("met")
                                                                  : QStringLiteral("NOT MET"));
            else if (lines == 200)
                target
                    = QStringLiteral("target p99 < 16 ms: %1")
                          .arg(home.p99 < 16.0 ? QStringLiteral("met") : QStringLiteral("NOT MET"));
            std::printf("%dx%d lines=%d updates=%zu p50=%.2f ms (%.2fx floor) p99=%.2f ms "
                        "(%.2fx floor)  %s\n",
                        size.width(), size.height(), lines, home.count, home.p50, p50Ratio,
                        home.p99, p99Ratio, qPrintable(target));
            // Shows each row as soon as it is measured, also when the output goes to a pipe or
            // file.
            std::fflush(stdout);
        }
    }
    ScreenTest::resetViewServices();
    // A missed target shows only in the printed text, not in the exit code.
    return 0;
}
