/*
 * Renders the promotion bar once for each data row and saves what the window shows. Sample
 * pictures are painted into a temporary directory once, before the first row, and reach the bar as
 * file URLs through the loyalty data of an order. Each row sets the preset and theme, then the
 * context, and only then loads the QML; it waits for the expected cards before it grabs the
 * window. An image is saved only after it has passed the check for being drawn.
 */
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"
#include "WidgetPromoBarModel.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace HomeTestEnv;

// Pictures of the promotion bar for people to look at: recommendation pages of 1, 2, 3 and 4
// cards and a promotion page, in every variant and theme, written to artifacts/promo/. Each
// picture is checked to be drawn (not a single flat colour).
class TestPromoBarScreenshots : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both hold file URLs into m_dir, so they stay valid only while that directory exists.
    QString m_dishPicture;
    QString m_promoPicture;

    QString picture(const QString &name, const QColor &top, const QColor &bottom, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the gradient has to cover the whole area before
        // the ellipse is blended over it.
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(image.rect(), gradient);
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(size.width() * 0.2, size.height() * 0.2, size.width() * 0.6,
                                   size.height() * 0.6));
        // Painting must be finished before the image is saved.
        painter.end();
        const QString path = m_dir.filePath(name);
        image.save(path);
        // The views get a URL, not a bare path; the file format follows from the name's suffix.
        return QUrl::fromLocalFile(path).toString();
    }

    // Compares every seventh pixel in both directions with the top left one and stops at the first
    // difference. For a 420 by 560 image that is at most 60 x 80 = 4800 samples. An empty image
    // counts as not drawn because the loops never run.
    static bool isDrawn(const QImage &image)
    {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dishPicture = picture(QStringLiteral("dish.png"), QColor(0xE7, 0x6F, 0x51),
                                QColor(0x2A, 0x9D, 0x8F), QSize(400, 300));
        m_promoPicture = picture(QStringLiteral("promo.png"), QColor(0x26, 0x46, 0x53),
                                 QColor(0xE9, 0xC4, 0x6A), QSize(600, 600));
    }
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    void pages_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("page");
        // 3 presets, 2 themes and 5 pages make 30 rows, and the row name has the same parts as the
        // picture's file name.
        for (const char *preset : { "basic", "classic", "modern" })
            for (const char *theme : { "light", "dark" })
                for (const char *page : { "cards-1", "cards-2", "cards-3", "cards-4", "promo" })
                    QTest::addRow("%s-%s-%s", preset, theme, page)
                        << QString::fromLatin1(preset) << QString::fromLatin1(theme)
                        << QString::fromLatin1(page);
    }
    void pages()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, page);
        setPreset(preset, theme);
        AppContext context = orderContext(1);
        Loyalty &loyalty = context.order->loyalty;
        if (page == QLatin1String("promo")) {
            Promotion promotion;
            // The name carries inline markers, so the picture shows what the bar makes of them.
            promotion.name
                = QStringLiteral("!code!LETO24!code! Скидка @GENERAL@20%@GENERAL@ на летнее меню");
            promotion.tags = { QStringLiteral("Новинка"), QStringLiteral("До 31 августа") };
            promotion.imageUrl = m_promoPicture;
            loyalty.promotions = { promotion, promotion };
        } else {
            // The last character of the page name is the number of cards: "cards-3" gives 3. The
            // list below has four names, so a larger page would need more of them.
            const int count = page.right(1).toInt();
            const QStringList names { QStringLiteral("Борщ с пампушками"),
                                      QStringLiteral("Цезарь с курицей"),
                                      QStringLiteral("Морс клюквенный"),
                                      QStringLiteral("Сырники со сметаной и ягодным соусом") };
            for (int i = 0; i < count; ++i) {
                Recommendation r;
                r.name = names.at(i);
                // The third card differs on purpose: no picture, zero weight and another unit. It
                // appears on the pages with three and four cards; the second card has a price with
                // a fraction.
                r.imageUrl = i == 2 ? QString() : m_dishPicture;
                r.price = dec(i == 1 ? "1234.5" : "450");
                r.weight = dec(i == 2 ? "0" : "300");
                r.weightType = i == 2 ? QStringLiteral("шт") : QStringLiteral("г");
                loyalty.recommendations << r;
            }
        }
        di<ServiceAppContext>().setContext(context);

        // The window is local, so it is destroyed when this function returns, before cleanup()
        // tears the environment down. The margin in the QML keeps the bar away from the top left
        // corner, whose pixel isDrawn() compares with the rest.
        Window window(QSize(420, 560));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Widgets\nimport GuestScreen.Promo\n"
                            "Rectangle { color: PlumeDesign.colors.basic_2\n"
                            "  WidgetPromoBar { anchors.fill: parent; anchors.margins: 20 } }\n"));
        if (page == QLatin1String("promo")) {
            // The item may not exist yet while waiting, so it is looked up on each try and tested
            // for null before its visibility is read.
            QTRY_VERIFY(window.find("promoPicture") && window.find("promoPicture")->isVisible());
        } else {
            const int count = page.right(1).toInt();
            // One dish is a single large card; more are cards of the grid.
            QTRY_COMPARE(
                int(window.findAll(count == 1 ? "promoSingleCard" : "widgetRecommendation").size()),
                count);
        }
        QTest::qWait(50); // let the loaded pictures reach a frame
        const QImage image = window.view()->grabWindow();
        QVERIFY(isDrawn(image));
        // The path is relative to the working directory. An existing directory is fine, and a
        // later run overwrites pictures of the same name, such as promo-classic-dark-cards-3.png.
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/promo")));
        QVERIFY(image.save(
            QStringLiteral("artifacts/promo/promo-%1-%2-%3.png").arg(preset, theme, page)));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
GS_TEST_MAIN(TestPromoBarScreenshots)
#include "tst_PromoBarScreenshots.moc"
