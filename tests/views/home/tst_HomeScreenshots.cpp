#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "OrderLook.h"
#include "TestMain.h"
#include "WidgetOrderItemPriceWidthController.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>

using namespace HomeTestEnv;

// Pictures of the home screen for people to look at: a few fixed contexts in every variant
// at two window sizes, written to artifacts/home/ in the working directory. Each picture is
// checked for what it must show: the left panel in the panel colour up to its edge, the
// order's title bar in its colour right of it, and the order's own lines drawn.
class TestHomeScreenshots : public QObject
{
    Q_OBJECT

    static AppContext context(const QString &kind)
    {
        if (kind == QLatin1String("empty"))
            return AppContext();
        if (kind == QLatin1String("short")) {
            AppContext c = orderContext(0, QStringLiteral("17"));
            c.order->orderItems << line(
                product(QStringLiteral("Пицца Маргарита [30 см]"), "1", "690"),
                { modifier(QStringLiteral("Двойной сыр"), "1", "120") })
                                << line(product(QStringLiteral("Лимонад"), "2", "180"))
                                << line(product(QStringLiteral("Половинки"), "1", "0"), {},
                                        product(QStringLiteral("Четыре сыра"), "1", "450"));
            c.order->discountAmount = Decimal(0);
            c.order->loyalty.orderPointsSpent = 0;
            return c;
        }
        AppContext c = orderContext(40, QStringLiteral("A-1024"));
        if (kind == QLatin1String("payment"))
            c.currentIikoScreen = QStringLiteral("OrderPayScreen");
        return c;
    }

private slots:
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    void pictures_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("kind");
        for (const char *preset : { "basic", "classic", "modern" })
            for (const QSize size : { QSize(1920, 1080), QSize(1024, 768) })
                for (const char *kind : { "empty", "short", "long", "payment" })
                    QTest::addRow("%s-%dx%d-%s", preset, size.width(), size.height(), kind)
                        << QString::fromLatin1(preset) << size << QString::fromLatin1(kind);
    }
    void pictures()
    {
        QFETCH(QString, preset);
        QFETCH(QSize, size);
        QFETCH(QString, kind);
        setPreset(preset);
        if (kind != QLatin1String("empty"))
            di<ServiceAppContext>().setContext(context(kind));
        Window window(size);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        // The price column measured, then one more frame that shows it.
        QQuickItem *order = window.find("widgetOrder");
        QVERIFY(order);
        auto *controller = order->property("viewModel")
                               .value<QObject *>()
                               ->property("priceController")
                               .value<WidgetOrderItemPriceWidthController *>();
        QVERIFY(controller);
        // Only lines that were laid out report their price: a list longer than the window
        // completes its column once scrolled through, so the long ones are taken as they are.
        if (kind == QLatin1String("short"))
            QTRY_VERIFY(controller->isComplete());
        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        QCOMPARE(image.size(), size);

        const QQuickItem *panel = window.find("homeLeftPanel");
        const QQuickItem *titleBar = window.find("orderTitleBar");
        QVERIFY(panel && titleBar);
        const int edge = qRound(panel->width());
        const QColor panelColour = OrderLook::color(OrderLook::panelBackgroundKey());
        const QColor titleColour = titleBar->property("color").value<QColor>();
        QVERIFY(panelColour != titleColour);
        // The left panel's colour fills its margin from top to bottom, up to its edge; under
        // the payment dialog's scrim it is tinted everywhere.
        const double sw = di<ServiceDisplayScale>().widthFactor();
        const bool paying = kind == QLatin1String("payment");
        for (const int y : { 2, size.height() / 4, size.height() / 2, size.height() - 3 }) {
            for (const int x : { qRound(10 * sw), edge - 1 }) {
                if (paying)
                    QVERIFY(image.pixel(x, y) != panelColour.rgb());
                else
                    QCOMPARE(image.pixel(x, y), panelColour.rgb());
            }
        }
        // Right of the edge the order begins with its title bar (under the scrim, tinted).
        const int titleMiddle = qRound(titleBar->height() / 2);
        for (const int x : { edge + 1, size.width() - 2 }) {
            if (paying)
                QVERIFY(image.pixel(x, titleMiddle) != titleColour.rgb());
            else
                QCOMPARE(image.pixel(x, titleMiddle), titleColour.rgb());
        }
        // The title text is drawn in the bar, and the lines below it.
        QVERIFY(distinctColours(image, QRect(edge, 0, size.width() - edge, titleMiddle * 2)) > 2);
        const QRect lines(edge, titleMiddle * 2, size.width() - edge, size.height() / 3);
        if (kind == QLatin1String("empty"))
            QCOMPARE(distinctColours(image, lines), 1);
        else
            QVERIFY(distinctColours(image, lines) > 2);

        // The payment picture is taken with the payment dialog over the order, the others
        // without it.
        QQuickItem *paymentPlace = window.find("dialogPaymentPlace");
        QVERIFY(paymentPlace);
        QCOMPARE(paymentPlace->property("active").toBool(), paying);
        if (paying) {
            auto *dialog = paymentPlace->property("item").value<QQuickItem *>();
            QVERIFY(dialog && dialog->isVisible());
        }

        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/home")));
        const QString file = QStringLiteral("artifacts/home/home-%1-%2x%3-%4.png")
                                 .arg(preset)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(kind);
        QVERIFY(image.save(file));
    }

private:
    static int distinctColours(const QImage &image, const QRect &area)
    {
        QSet<QRgb> colours;
        for (int y = area.top(); y <= area.bottom() && y < image.height(); y += 2)
            for (int x = area.left(); x <= area.right() && x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }
};

GS_TEST_MAIN(TestHomeScreenshots)
#include "tst_HomeScreenshots.moc"
