#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"

#include <QDir>
#include <QImage>

using namespace HomeTestEnv;

// Pictures of the home screen for people to look at: a few fixed contexts in every variant
// at two window sizes, written to artifacts/home/ in the working directory. Each picture is
// checked to be drawn (the window size, more than one colour).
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
                                << line(product(QStringLiteral("Лимонад"), "2", "360"))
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
        // Let the price column complete and the list settle.
        QTest::qWait(200);
        const QImage image = window.view()->grabWindow();
        QCOMPARE(image.size(), size);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 3; x += 7)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() >= 3);
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/home")));
        const QString file = QStringLiteral("artifacts/home/home-%1-%2x%3-%4.png")
                                 .arg(preset)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(kind);
        QVERIFY(image.save(file));
    }
};

GS_TEST_MAIN(TestHomeScreenshots)
#include "tst_HomeScreenshots.moc"
