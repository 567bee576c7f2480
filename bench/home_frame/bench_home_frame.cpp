// Prints p50 and p99 of the time from ServiceAppContext::setContext to the next swapped
// frame of the home screen, over 100 updates for each order size. Target: p99 under 16 ms
// at 50 lines.
#include "AppContext.h"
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

Decimal dec(const QString &text)
{
    return Decimal::parseOrThrow(text);
}

AppContext makeContext(int lines, int update)
{
    AppContext context;
    context.orderOpened = true;
    Order order;
    order.id = QStringLiteral("bench");
    order.number = QStringLiteral("B-%1").arg(update);
    order.status = QStringLiteral("New");
    for (int i = 0; i < lines; ++i) {
        OrderItem item;
        item.primary.name = QStringLiteral("Блюдо %1 [порция]").arg(i + 1);
        item.primary.quantity = dec(i % 4 == 1 ? QStringLiteral("2") : QStringLiteral("1"));
        // The line the update changes gets a new price.
        const int cost = 100 + 10 * i + (i == update % lines ? update : 0);
        item.primary.cost = Decimal(cost);
        item.primary.price = Decimal(cost);
        if (i % 3 == 0) {
            ModifierItem sauce;
            sauce.name = QStringLiteral("Сырный соус");
            sauce.quantity = Decimal(1);
            sauce.cost = Decimal(50);
            item.modifiers << sauce;
        }
        order.orderItems << item;
    }
    order.loyalty.loyaltyEnabled = true;
    order.loyalty.bonusEarnEnabled = true;
    order.loyalty.orderPointsEarned = 100 + update;
    order.discountAmount = Decimal(update % 7);
    context.order = order;
    return context;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);

    ScreenTest::registerHomeServices(QStringLiteral(GS_BENCH_ASSETS_DIR));

    std::printf("bench_home_frame: setContext -> next frame, 1024x768, offscreen software\n");
    for (const int lines : { 10, 50, 200 }) {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->resize(1024, 768);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        di<ServiceAppContext>().setContext(makeContext(lines, 0));
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n",
                          QUrl(QStringLiteral("qrc:/bench/Home.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        root->setParentItem(view->contentItem());
        root->setSize(QSizeF(1024, 768));
        view->show();
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();

        std::vector<double> samples;
        for (int update = 1; update <= 100; ++update) {
            const AppContext context = makeContext(lines, update);
            QEventLoop loop;
            QElapsedTimer timer;
            double elapsed = -1;
            const auto connection
                = QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, [&] {
                      elapsed = double(timer.nsecsElapsed()) / 1e6;
                      loop.quit();
                  });
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            timer.start();
            di<ServiceAppContext>().setContext(context);
            view->update();
            loop.exec();
            QObject::disconnect(connection);
            if (elapsed >= 0)
                samples.push_back(elapsed);
            // Let the scroll and the price column settle before the next update.
            QEventLoop pause;
            QTimer::singleShot(30, &pause, &QEventLoop::quit);
            pause.exec();
        }
        if (samples.empty()) {
            std::printf("lines=%d no frames\n", lines);
            continue;
        }
        std::printf("lines=%d updates=%zu p50=%.2f ms p99=%.2f ms\n", lines, samples.size(),
                    percentile(samples, 0.5), percentile(samples, 0.99));
        std::fflush(stdout);
        delete root;
    }
    ScreenTest::resetViewServices();
    return 0;
}
