#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "HomeViewModel.h"
#include "OrderLook.h"
#include "OrderStaleMark.h"
#include "TestMain.h"
#include "UtilsClock.h"
#include "WidgetOrderItemPriceWidthController.h"

#include <QDir>
#include <QImage>
#include <QPainter>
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
    void cleanup()
    {
        HomeTestEnv::tearDown();
        UtilsClock::setSteadySource({});
    }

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

    // An order whose link is down is marked as a guest sees it: the figures dimmed and the
    // notice line; once the link is back and the resync's context applied, the order looks
    // exactly as before. The marked pictures go to artifacts/home/ for people to look at.
    void staleMarkDimsAndComesOffClean_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("kind");
        for (const char *preset : { "basic", "modern" })
            for (const char *kind : { "short", "payment" })
                QTest::addRow("%s-%s", preset, kind)
                    << QString::fromLatin1(preset) << QString::fromLatin1(kind);
    }
    void staleMarkDimsAndComesOffClean()
    {
        QFETCH(QString, preset);
        QFETCH(QString, kind);
        const QSize size(1024, 768);
        auto steady = std::make_shared<qint64>(1'000'000'000);
        UtilsClock::setSteadySource([steady] { return *steady; });
        Registry::instance().registerLazySingleton<OrderStaleMark>(
            [] { return std::make_unique<OrderStaleMark>(); });
        OrderStaleMark &mark = di<OrderStaleMark>();
        mark.linkUp();
        setPreset(preset);
        di<ServiceAppContext>().setContext(context(kind));
        Window window(size);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QQuickItem *notice = window.find("orderStaleNotice");
        QQuickItem *panel = window.find("homeLeftPanel");
        QVERIFY(notice && panel);
        QVERIFY(!notice->isVisible());
        QVERIFY(mark.isOrderShown());
        // The payment dialog's turning dots never rest: they are left out of the comparison.
        QRect moving;
        QQuickItem *dialog = nullptr;
        if (kind == QLatin1String("payment")) {
            QQuickItem *place = window.find("dialogPaymentPlace");
            QVERIFY(place);
            QTRY_VERIFY(place->property("item").value<QQuickItem *>());
            dialog = place->property("item").value<QQuickItem *>();
            QQuickItem *card = window.find("paymentCard");
            QVERIFY(card);
            // Where the card rests once it has come in.
            QTest::qWait(700);
            moving = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()))
                         .toAlignedRect()
                         .adjusted(-4, -4, 4, 4); // and its anti-aliased edge
        }
        // A context that arrives scrolls the list to its end: the picture to keep is one after
        // a context, as the resync's will be.
        di<ServiceAppContext>().setContext(context(kind));
        const QImage before = settledGrab(window, moving);

        // The link down for 30 s.
        mark.linkDown();
        *steady += 30'000'000;
        mark.setStaleAfter(OrderStaleMark::kDefaultStaleAfter);
        QVERIFY(mark.isMarked());
        QTRY_VERIFY(notice->isVisible());
        const QImage marked = settledGrab(window, moving);
        QQuickItem *text = window.find("orderStaleNoticeText");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), QStringLiteral("Обновляем данные заказа…"));
        // Drawn on the left panel's foot, clear of the order's figures on the right.
        const QRectF box = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(box));
        QVERIFY(box.right() <= panel->width());
        QVERIFY(box.width() > text->property("implicitWidth").toDouble());
        QVERIFY(distinctColours(marked, box.toRect()) > 2);
        if (dialog)
            QCOMPARE(dialog->property("figuresOpacity").toDouble(),
                     HomeViewModel::kStaleFiguresOpacity);
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/home")));
        QVERIFY(window.view()->grabWindow().save(
            QStringLiteral("artifacts/home/home-stale-%1-%2.png").arg(preset, kind)));

        // The link back alone keeps the mark; the resync's context takes it off, and the
        // screen is exactly as before.
        mark.linkUp();
        QVERIFY(mark.isMarked());
        di<ServiceAppContext>().setContext(context(kind));
        QVERIFY(!mark.isMarked());
        QTRY_VERIFY(!notice->isVisible());
        const QImage after = settledGrab(window, moving);
        if (dialog)
            QCOMPARE(dialog->property("figuresOpacity").toDouble(), 1.0);
        // Exactly as before; a context applied again may move the start of a modifier
        // divider by a pixel, which is the list's own and no trace of the mark (the mark
        // changes tens of thousands).
        QVERIFY(differingPixels(marked, before) > 10000);
        QVERIFY2(differingPixels(after, before) <= 2,
                 qPrintable(QString::number(differingPixels(after, before))));
    }

private:
    // A grab once the counters and fades have come to rest, with `moving` (an animation that
    // never rests) painted over.
    static QImage settledGrab(Window &window, const QRect &moving)
    {
        QImage last;
        int same = 0;
        // At rest: the same picture three times in a row, 100 ms apart.
        for (int i = 0; i < 40 && same < 2; ++i) {
            QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
            window.view()->update();
            frame.wait(500);
            QTest::qWait(100);
            QImage now = window.view()->grabWindow();
            if (!moving.isEmpty()) {
                QPainter painter(&now);
                painter.fillRect(moving, Qt::black);
            }
            same = !last.isNull() && now == last ? same + 1 : 0;
            last = std::move(now);
        }
        return last;
    }

    static int differingPixels(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size())
            return a.width() * a.height();
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
        return count;
    }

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
