#include "ContrastRatio.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "LayoutInspector.h"
#include "PlumeDesign.h"
#include "Recommendation.h"
#include "TestMain.h"
#include "WidgetAutoSizeGroup.h"
#include "WidgetRecommendationModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace HomeTestEnv;

// The recommended dish card: the size and price texts, the measures on the 176-unit grid, the
// colours by variant, one name size for all cards of a bar, and the placeholder when the
// picture is missing or broken.
class TestWidgetRecommendation : public QObject
{
    Q_OBJECT

    static QColor designColor(const QString &key) { return di<PlumeDesign>().color(key); }

    static QVariantMap dish(const QString &name, const QString &imageUrl = QString())
    {
        Recommendation recommendation;
        recommendation.name = name;
        recommendation.imageUrl = imageUrl;
        recommendation.price = dec("450");
        recommendation.weight = dec("300");
        recommendation.weightType = QStringLiteral("г");
        return WidgetRecommendationModel::toMap(recommendation);
    }

    // The shortest beginning of a long dish name that needs exactly `size` in the box, or
    // empty.
    static QString nameNeeding(double size, double start, double width, double height)
    {
        const QString phrase = QStringLiteral(
            "Суп дня с гренками и зеленью по-домашнему с копчёной грудинкой и сметаной, "
            "подаётся с чесночными пампушками и маринованным луком по рецепту шефа");
        for (qsizetype length = 1; length <= phrase.size(); ++length) {
            const QString name = phrase.left(length);
            // Measured as the card shows it (upper-cased when the design asks for it).
            const QString shown = di<PlumeDesign>().upperIfDefault(name);
            if (WidgetRecommendationModel::fitNameSize(shown, start, width, height) == size)
                return name;
        }
        return QString();
    }

private slots:
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    void sizeTexts_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("weightType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grams") << "300"
                               << "г"
                               << "300 г";
        QTest::newRow("fraction") << "0.25"
                                  << "кг"
                                  << "0.25 кг";
        QTest::newRow("no weight, unit") << "0"
                                         << "шт"
                                         << " шт";
        QTest::newRow("nothing") << "0"
                                 << ""
                                 << "";
        QTest::newRow("thousands") << "1500"
                                   << "г"
                                   << "1 500 г";
        QTest::newRow("weight, no unit") << "2"
                                         << ""
                                         << "2";
    }
    void sizeTexts()
    {
        QFETCH(QString, weight);
        QFETCH(QString, weightType);
        QFETCH(QString, expected);
        QCOMPARE(
            WidgetRecommendationModel::sizeTextFor(dec(weight.toUtf8().constData()), weightType),
            expected);
    }

    void prices_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "450"
                               << "450 ₽";
        QTest::newRow("grouped with cents") << "1234.5"
                                            << "1 234.50 ₽";
        QTest::newRow("zero") << "0"
                              << "0 ₽";
    }
    void prices()
    {
        QFETCH(QString, price);
        QFETCH(QString, expected);
        setPreset(QStringLiteral("basic"));
        QCOMPARE(WidgetRecommendationModel::priceTextFor(dec(price.toUtf8().constData()))
                     + WidgetRecommendationModel::currencyTextFor(),
                 expected);
        // The card shows the same texts.
        Recommendation recommendation;
        recommendation.price = dec(price.toUtf8().constData());
        WidgetRecommendationModel model;
        model.setRecommendation(WidgetRecommendationModel::toMap(recommendation));
        QCOMPARE(model.priceText() + model.currencyText(), expected);
        QCOMPARE(model.sizeText(), QString());
    }

    void geometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("single");
        QTest::addColumn<double>("picture");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("bottomGap");
        QTest::addColumn<double>("aspect");
        QTest::newRow("176") << 176.0 << false << 135.0 << 16.0 << 0.0 << 176.0 / 225.0;
        QTest::newRow("352") << 352.0 << false << 270.0 << 32.0 << 0.0 << 176.0 / 225.0;
        QTest::newRow("single 352") << 352.0 << true << 270.0 << 40.0 << 14.0 << 427.0 / 548.0;
        QTest::newRow("single 440") << 440.0 << true << 337.5 << 40.0 << 14.0 << 427.0 / 548.0;
    }
    void geometry()
    {
        QFETCH(double, width);
        QFETCH(bool, single);
        QFETCH(double, picture);
        QFETCH(double, inset);
        QFETCH(double, bottomGap);
        QFETCH(double, aspect);
        const auto g = WidgetRecommendationModel::geometry(width, single);
        QCOMPARE(g.pictureHeight, picture);
        QCOMPARE(g.inset, inset);
        QCOMPARE(g.bottomGap, bottomGap);
        QCOMPARE(g.height, width / aspect);
        // Everything stacks inside the card: picture, top gap, name, 10, row, gap, inset.
        QVERIFY(g.nameHeight > 0);
        QCOMPARE(g.pictureHeight + g.inset + g.nameHeight + 10 + g.rowHeight + g.bottomGap
                     + g.inset,
                 g.height);

        // The drawn card follows the same numbers.
        setPreset(QStringLiteral("basic"));
        Window window(QSize(500, 700));
        QVERIFY(
            window.load(QStringLiteral("import QtQuick\nimport GuestScreen.Recommendation\n"
                                       "Item { WidgetRecommendation { width: %1; isSingle: %2;"
                                       " recommendation: ({ name: 'Борщ', price: '450' }) } }\n")
                            .arg(width)
                            .arg(single ? "true" : "false")
                            .toUtf8()));
        QQuickItem *card = window.find("widgetRecommendation");
        QVERIFY(card);
        QCOMPARE(card->height(), width / aspect);
        QCOMPARE(window.find("recommendationPicture")->height(), picture);
        QCOMPARE(window.find("recommendationName")->x(), inset);
        // The dish has no picture: the placeholder stands in.
        QVERIFY(window.find("recommendationPlaceholder")->isVisible());
    }

    void sharedNameSize()
    {
        setPreset(QStringLiteral("basic"));
        // Cards 264 wide start their names at 12 × 1.5 = 18.
        const double width = 264;
        const auto g = WidgetRecommendationModel::geometry(width, false);
        const QString needs14 = nameNeeding(14, 12 * g.a, width - 2 * g.inset, g.nameHeight);
        const QString needs11 = nameNeeding(11, 12 * g.a, width - 2 * g.inset, g.nameHeight);
        QVERIFY2(!needs14.isEmpty() && !needs11.isEmpty(), "no names needing 14 and 11 found");

        WidgetAutoSizeGroup group;
        WidgetRecommendationModel first;
        WidgetRecommendationModel second;
        first.setWidth(width);
        second.setWidth(width);
        first.setRecommendation(dish(needs14));
        second.setRecommendation(dish(needs11));
        QCOMPARE(first.neededNameSize(), 14.0);
        QCOMPARE(second.neededNameSize(), 11.0);
        // Alone, each card keeps its own size.
        QCOMPARE(first.nameFont().pixelSize(), 14);
        first.setAutoSizeGroup(&group);
        second.setAutoSizeGroup(&group);
        QCOMPARE(group.size(), 11.0);
        QCOMPARE(first.nameFont().pixelSize(), 11);
        QCOMPARE(second.nameFont().pixelSize(), 11);
        // A card that leaves the group no longer holds the others down.
        second.setAutoSizeGroup(nullptr);
        QCOMPARE(group.size(), 14.0);
        QCOMPARE(first.nameFont().pixelSize(), 14);
    }

    void nameSizeLimits_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("words");
        QTest::addColumn<double>("expected");
        // 12 × a would be 48 on a 704-wide card: never above 40.
        QTest::newRow("wide card, short name") << 704.0 << 1 << 40.0;
        QTest::newRow("grid card, short name") << 176.0 << 1 << 12.0;
        // Far too long for two lines: the smallest size, ended by an ellipsis in the view.
        QTest::newRow("too long") << 176.0 << 200 << 10.0;
    }
    void nameSizeLimits()
    {
        QFETCH(double, width);
        QFETCH(int, words);
        QFETCH(double, expected);
        setPreset(QStringLiteral("basic"));
        QStringList name;
        for (int i = 0; i < words; ++i)
            name << QStringLiteral("Окрошка");
        const auto g = WidgetRecommendationModel::geometry(width, false);
        QCOMPARE(WidgetRecommendationModel::fitNameSize(name.join(QLatin1Char(' ')), 12 * g.a,
                                                        width - 2 * g.inset, g.nameHeight),
                 expected);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("currency");
        QTest::newRow("basic") << "basic"
                               << "light"
                               << ""
                               << "dark_1"
                               << "general"
                               << "dark_1";
        QTest::newRow("classic") << "classic"
                                 << "light"
                                 << ""
                                 << "dark_1"
                                 << "general"
                                 << "dark_1";
        QTest::newRow("modern light") << "modern"
                                      << "light"
                                      << ""
                                      << "basic_2"
                                      << "secondary"
                                      << "basic_2";
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << ""
                                     << "basic_2"
                                     << "basic_3"
                                     << "basic_2";
        QTest::newRow("basic, configured price")
            << "basic"
            << "light"
            << R"(,"product_list_price_text_color":"#FF123456")"
            << "dark_1"
            << "#FF123456"
            << "dark_1";
        QTest::newRow("basic, background dish")
            << "basic"
            << "light"
            << R"(,"background_dish":"color_left","product_list_price_text_color":"#FF123456")"
            << "dark_1"
            << "basic_3"
            << "basic_3";
        QTest::newRow("classic, background dish") << "classic"
                                                  << "light"
                                                  << R"(,"background_dish":"color_left")"
                                                  << "dark_1"
                                                  << "general"
                                                  << "dark_1";
        QTest::newRow("modern dark, background dish") << "modern"
                                                      << "dark"
                                                      << R"(,"background_dish":"color_left")"
                                                      << "basic_2"
                                                      << "basic_3"
                                                      << "basic_2";
    }
    void colours()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, extra);
        QFETCH(QString, size);
        QFETCH(QString, price);
        QFETCH(QString, currency);
        ScreenTest::setDesign(QStringLiteral(R"({"preset":"%1","color_theme":"%2"%3})")
                                  .arg(preset, theme, extra)
                                  .toUtf8());
        const auto colour = [](const QString &key) {
            return key.startsWith(QLatin1Char('#')) ? QColor(key) : designColor(key);
        };
        WidgetRecommendationModel model;
        model.setRecommendation(dish(QStringLiteral("Борщ")));
        // No picture, no sampled colour: the variant's plain_1.
        const QColor card = designColor(QStringLiteral("plain_1"));
        QCOMPARE(model.backgroundColor(), card);
        // Each text of the bottom row reads on the card: the design's colour where it does,
        // else the same hue taken just far enough (modern dark: basic_3 F0F0F0 and basic_2
        // D0D0D0 on the white card). The row is small text, read at 4.5:1: basic's red and
        // classic's grey read at 3:1 only and are deepened too.
        const double needed = LayoutInspector::requiredContrast(model.rowFont());
        QCOMPARE(needed, 4.5);
        const auto readsAs = [&card, needed](const QColor &shown, const QColor &design) {
            QVERIFY2(contrastRatio(shown, card) >= needed,
                     qPrintable(shown.name() + " on " + card.name()));
            if (contrastRatio(design, card) >= needed)
                QCOMPARE(shown, design);
            else if (design.hsvSaturation() > 0)
                QVERIFY(qAbs(shown.hsvHue() - design.hsvHue()) <= 3);
        };
        readsAs(model.sizeColor(), colour(size));
        if (QTest::currentTestFailed())
            return;
        readsAs(model.priceColor(), colour(price));
        if (QTest::currentTestFailed())
            return;
        readsAs(model.currencyColor(), colour(currency));
        if (QTest::currentTestFailed())
            return;
        // The name stands out on the card in every variant and theme.
        QVERIFY(std::abs(model.nameColor().lightnessF() - model.backgroundColor().lightnessF())
                > 0.3);
    }

    void placeholder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("no address") << QByteArray() << false;
        QTest::newRow("garbage bytes") << QByteArray("this is not a picture\x01\x02", 23) << true;
        QTest::newRow("missing file") << QByteArray() << true;
    }
    void placeholder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, withFile);
        setPreset(QStringLiteral("basic"));
        QTemporaryDir dir;
        QString url;
        if (withFile) {
            const QString path = dir.filePath(QStringLiteral("dish.png"));
            if (!bytes.isEmpty()) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(bytes);
            }
            url = QUrl::fromLocalFile(path).toString();
        }
        Window window(QSize(400, 600));
        QVERIFY(window.load(QStringLiteral("import QtQuick\nimport GuestScreen.Recommendation\n"
                                           "Item { WidgetRecommendation { width: 176;"
                                           " recommendation: ({ name: 'Борщ', imageUrl: '%1',"
                                           " price: '450' }) } }\n")
                                .arg(url)
                                .toUtf8()));
        QQuickItem *placeholder = window.find("recommendationPlaceholder");
        QVERIFY(placeholder);
        QTRY_VERIFY(placeholder->isVisible());
        QVERIFY(!window.find("recommendationImage")->isVisible());
        // The dish stays: its name and price are still there.
        QCOMPARE(window.find("recommendationName")->property("text").toString().toLower(),
                 QStringLiteral("борщ"));
        QCOMPARE(window.find("recommendationPrice")->property("text").toString(),
                 QStringLiteral("450"));
    }

    // The whole card is clipped to its corner radius, the picture at its top too: the corners
    // are the colour the card stands on, the picture shows inside them.
    void pictureKeepsToTheRoundedCorners()
    {
        setPreset(QStringLiteral("basic"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dish.png"));
        QImage red(352, 270, QImage::Format_RGB32); // the picture area's own shape
        red.fill(Qt::red);
        QVERIFY(red.save(path));
        Window window(QSize(400, 600));
        QVERIFY(window.load(QStringLiteral("import QtQuick\nimport GuestScreen.Recommendation\n"
                                           "Rectangle { color: '#00ff00'; width: 400; height: 600\n"
                                           " WidgetRecommendation { x: 20; y: 20; width: 176;"
                                           " cornerColor: '#00ff00';"
                                           " recommendation: ({ name: 'Борщ', imageUrl: '%1',"
                                           " price: '450' }) } }\n")
                                .arg(QUrl::fromLocalFile(path).toString())
                                .toUtf8()));
        QQuickItem *picture = window.find("recommendationImage");
        QVERIFY(picture);
        QTRY_VERIFY(picture->isVisible());
        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        // The top corners of the card (radius 15) stand on the green; the picture is red.
        QCOMPARE(image.pixelColor(21, 21), QColor(0x00ff00));
        QCOMPARE(image.pixelColor(20 + 176 - 2, 21), QColor(0x00ff00));
        QCOMPARE(image.pixelColor(20 + 88, 22), QColor(Qt::red));
        QCOMPARE(image.pixelColor(22 + 15, 40), QColor(Qt::red));
    }

    // The name is fitted to two lines and drawn at the size found: a name that fits in two
    // lines shows both, and only a name too long for two lines at the smallest size ends in an
    // ellipsis. Read from the drawn Text, so a measurement that disagrees with the drawing
    // (line heights, metrics, width) shows up here.
    void nameShowsItsLines_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        // Cards of a four-card page on a small display: even the smallest size needs more
        // height than the grid leaves the name.
        QTest::newRow("small card") << "basic" << 106.0 << "Морс клюквенный" << 2 << false;
        QTest::newRow("small card, modern")
            << "modern" << 106.0 << "Борщ с пампушками" << 2 << false;
        // Two lines at 10 take a little more than 10 × line height: the box is just short.
        QTest::newRow("box just short") << "basic" << 150.0 << "Борщ с пампушками" << 2 << false;
        QTest::newRow("grid card")
            << "basic" << 176.0 << "Сырники со сметаной и ягодным соусом" << 2 << false;
        QTest::newRow("wide card")
            << "classic" << 264.0 << "Сырники со сметаной и ягодным соусом" << 2 << false;
        QTest::newRow("too long for two lines")
            << "basic" << 150.0 << "Сырники со сметаной и ягодным соусом" << 2 << true;
    }
    void nameShowsItsLines()
    {
        QFETCH(QString, preset);
        QFETCH(double, width);
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        setPreset(preset);
        Window window(QSize(500, 700));
        QVERIFY(window.load(QStringLiteral("import QtQuick\nimport GuestScreen.Recommendation\n"
                                           "Item { WidgetRecommendation { width: %1;"
                                           " recommendation: ({ name: '%2', price: '450',"
                                           " weight: '300', weightType: 'г' }) } }\n")
                                .arg(width)
                                .arg(name)
                                .toUtf8()));
        QQuickItem *card = window.find("widgetRecommendation");
        QQuickItem *text = window.find("recommendationName");
        QVERIFY(card && text);
        auto *model = card->property("model").value<WidgetRecommendationModel *>();
        QVERIFY(model);
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), int(model->neededNameSize()));
        QCOMPARE(text->property("lineCount").toInt(), lines);
        QCOMPARE(text->property("truncated").toBool(), elided);
        QVERIFY(text->property("contentHeight").toDouble() <= text->height() + 1e-6);
        // The card keeps its size: the name's room comes out of the picture, and the row
        // stays below the name.
        QCOMPARE(card->height(), width / WidgetRecommendationModel::kAspect);
        QQuickItem *picture = window.find("recommendationPicture");
        QQuickItem *row = window.find("recommendationRow");
        QCOMPARE(text->y(), picture->height() + model->inset());
        QVERIFY(row->y() >= text->y() + text->height() + 10 - 1e-6);
        QVERIFY(picture->height() >= model->geo().a * 135 / 2);
    }

    // In the bar every card draws its name at the one size of the group, and that size still
    // shows two-line names whole.
    void barNamesShareTheirSize()
    {
        setPreset(QStringLiteral("modern"), QStringLiteral("light"));
        AppContext context = orderContext(1);
        const QStringList names { QStringLiteral("Борщ с пампушками"),
                                  QStringLiteral("Цезарь с курицей"),
                                  QStringLiteral("Морс клюквенный"), QStringLiteral("Пельмени") };
        for (const QString &name : names) {
            Recommendation recommendation;
            recommendation.name = name;
            recommendation.price = dec("450");
            context.order->loyalty.recommendations << recommendation;
        }
        di<ServiceAppContext>().setContext(context);
        Window window(QSize(420, 560));
        QVERIFY(
            window.load("import QtQuick\nimport GuestScreen.Promo\n"
                        "Item { WidgetPromoBar { anchors.fill: parent; anchors.margins: 20 } }\n"));
        // The grid's cards (the page's single-card slot stays hidden).
        const auto shownNames = [&window] {
            QList<QQuickItem *> shown;
            for (QQuickItem *text : window.findAll("recommendationName"))
                if (text->isVisible())
                    shown << text;
            return shown;
        };
        QTRY_COMPARE(int(shownNames().size()), 4);
        auto *group
            = window.find("widgetPromoBar")->property("nameGroup").value<WidgetAutoSizeGroup *>();
        QVERIFY(group);
        QTRY_COMPARE(group->memberCount(), 4);
        for (QQuickItem *text : shownNames()) {
            const QString shown = text->property("text").toString();
            QCOMPARE(text->property("font").value<QFont>().pixelSize(), int(group->size()));
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(shown));
            QCOMPARE(text->property("lineCount").toInt(), shown.contains(QLatin1Char(' ')) ? 2 : 1);
        }
    }

    void longNameIsBounded()
    {
        setPreset(QStringLiteral("basic"));
        WidgetRecommendationModel model;
        model.setWidth(176);
        model.setRecommendation(dish(QString(2000, QLatin1Char('x'))));
        QCOMPARE(model.neededNameSize(), 10.0);
        QVERIFY(model.displayName().size() <= WidgetRecommendationModel::kMaxNameChars);
    }
};

GS_TEST_MAIN(TestWidgetRecommendation)
#include "tst_WidgetRecommendation.moc"
