#include "ContactSheet.h"
#include "DishImageProvider.h"
#include "FakeHttpServer.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "LayoutInspector.h"
#include "NetworkImageCache.h"
#include "ServiceDishImages.h"
#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace HomeTestEnv;

// Every screen the guest meets, read as a guest reads it: the layout inspector over the three
// variants, both themes and three window sizes, every state with ordinary data, and texts
// that are long, large, zero, negative or not Cyrillic over a covering subset. A finding that
// a design choice makes right is listed below with its reason; any other fails the row. The
// screenshots go to artifacts/layout/, and one contact sheet per variant beside them.
class TestLayoutInspection : public QObject
{
    Q_OBJECT

    FakeHttpServer *m_server = nullptr;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    QMap<QString, ContactSheet> m_sheets; // per variant: a row per theme and size
    QElapsedTimer m_clock;
    QMap<QString, int> m_excused; // findings per exception, for the summary

    static QByteArray png(const QColor &top, const QColor &bottom, QSize size, bool edgeMarks)
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(image.rect(), gradient);
        if (edgeMarks) {
            // Artwork with something at its left and right edges.
            painter.fillRect(QRect(0, 0, size.width() / 20, size.height()), Qt::red);
            painter.fillRect(
                QRect(size.width() - size.width() / 20, 0, size.width() / 20, size.height()),
                Qt::red);
        }
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QString serve(const QString &path, const QByteArray &body)
    {
        FakeReply reply;
        reply.body = body;
        reply.contentType = "image/png";
        m_server->on("GET", path, reply);
        return m_server->url(path).toString();
    }

    static QString longText(int length, const QString &seed)
    {
        QString text;
        while (text.size() < length)
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + seed;
        return text.left(length).trimmed();
    }

    // The context of a state with a stress fixture applied.
    AppContext context(const QString &state, const QString &stress)
    {
        AppContext c = orderContext(stress == QLatin1String("lines50") ? 50 : 6);
        Order &order = *c.order;
        Loyalty &loyalty = order.loyalty;
        loyalty.orderPointsEarned = 25;
        const QString name = stress == QLatin1String("name60")
            ? longText(60, QStringLiteral("Константин-Александр"))
            : stress == QLatin1String("name200") ? longText(200, QStringLiteral("Максимилиан"))
            : stress == QLatin1String("emoji") ? QStringLiteral("Анна 🍕🎉 Zoë")
                                               : QStringLiteral("Анна");
        if (stress.startsWith(QLatin1String("name")) || stress == QLatin1String("emoji")) {
            for (OrderItem &item : order.orderItems)
                item.primary.name = name;
        }
        if (stress == QLatin1String("money")) {
            order.orderItems = { line(product(QStringLiteral("Банкет"), "1", "1234567.89")) };
            order.discountAmount = Decimal(0);
            loyalty.orderPointsSpent = 0;
        } else if (stress == QLatin1String("zero")) {
            order.orderItems = { line(product(QStringLiteral("Вода"), "1", "0")) };
            order.discountAmount = Decimal(0);
            loyalty.orderPointsSpent = 0;
            loyalty.orderPointsEarned = 0;
        } else if (stress == QLatin1String("negative")) {
            order.discountAmount = dec("5000");
        }
        const bool client = state.startsWith(QLatin1String("client"))
            || state.startsWith(QLatin1String("paid")) || state == QLatin1String("payment");
        if (client) {
            Client guest;
            guest.name = name;
            guest.imageUrl = serve(
                QStringLiteral("/avatar.png"),
                png(QColor(0xF4, 0xA2, 0x61), QColor(0x26, 0x46, 0x53), QSize(96, 96), false));
            order.client = guest;
            loyalty.clientPointsTotal = stress == QLatin1String("money") ? 1234567 : 12500;
            loyalty.clientGreetingMessage = stress == QLatin1String("greeting")
                ? longText(180, QStringLiteral("Рады видеть вас снова в нашем ресторане!"))
                : QStringLiteral("Рады видеть вас снова!");
        } else if (state != QLatin1String("order")) {
            loyalty.anonymousGreetingText = stress == QLatin1String("greeting")
                ? longText(90, QStringLiteral("Здравствуйте, дорогой гость!"))
                : QStringLiteral("Здравствуйте!");
            loyalty.anonymousLoyaltyText = stress == QLatin1String("greeting")
                ? longText(260, QStringLiteral("Копите 5% с каждого заказа и платите до 30%"))
                : QStringLiteral("Копите 5% с каждого заказа");
            loyalty.anonymousQrData
                = QStringLiteral("https://loyalty.example.org/join?restaurant=17&utm=screen");
        }
        if (state == QLatin1String("paid-nopoints"))
            loyalty.orderPointsEarned = 0;
        const QString dish = serve(
            QStringLiteral("/dish.png"),
            png(QColor(0xE7, 0x6F, 0x51), QColor(0x2A, 0x9D, 0x8F), QSize(400, 300), false));
        const int cards = state.startsWith(QLatin1String("cards-")) ? state.right(1).toInt()
            : state == QLatin1String("client-recs") || state == QLatin1String("promo") ? 1
                                                                                       : 0;
        const QStringList names { QStringLiteral("Борщ с пампушками"),
                                  QStringLiteral("Цезарь с курицей"),
                                  QStringLiteral("Морс клюквенный"),
                                  QStringLiteral("Сырники со сметаной и ягодным соусом") };
        for (int i = 0; i < cards; ++i) {
            Recommendation r;
            r.name = stress.startsWith(QLatin1String("name")) || stress == QLatin1String("emoji")
                ? name
                : names.at(i);
            r.imageUrl = i == 2 ? QString() : dish;
            r.price = dec(stress == QLatin1String("money") ? "1234567.89"
                              : i == 1                     ? "1234.5"
                                                           : "450");
            r.weight = dec(i == 2 ? "0" : "300");
            r.weightType = i == 2 ? QStringLiteral("шт") : QStringLiteral("г");
            loyalty.recommendations << r;
        }
        if (state == QLatin1String("client") || state == QLatin1String("promo")) {
            Promotion promotion;
            promotion.name = stress.startsWith(QLatin1String("name"))
                ? name
                : QStringLiteral("!code!LETO24!code! Скидка @GENERAL@20%@GENERAL@ на летнее меню");
            promotion.tags = { QStringLiteral("Новинка"), QStringLiteral("До 31 августа") };
            promotion.imageUrl = serve(
                QStringLiteral("/promo.png"),
                png(QColor(0x26, 0x46, 0x53), QColor(0xE9, 0xC4, 0x6A), QSize(600, 400), true));
            loyalty.promotions = { promotion };
        }
        if (state == QLatin1String("payment"))
            c.currentIikoScreen = QStringLiteral("OrderPayScreen");
        if (state.startsWith(QLatin1String("paid")))
            order.status = QStringLiteral("Closed");
        if (state == QLatin1String("idle")) {
            c.orderOpened = false;
            // Seven pictures: the indicator is the text "1 / 7".
            for (int i = 0; i < 7; ++i)
                c.greetingPromoImages
                    << serve(QStringLiteral("/greeting-%1.png").arg(i),
                             png(QColor(0x29, 0x80, 0xB9), Qt::black, QSize(640, 360), false));
        }
        return c;
    }

    // Findings that the design makes right. `artwork`: where promotion pictures show on
    // the screen (scene coordinates).
    static QList<LayoutInspector::Exception> exceptions(const QList<QRectF> &artwork = {})
    {
        using K = LayoutInspector::Kind;
        const auto rx = [](const char *pattern) {
            return QRegularExpression(QString::fromUtf8(pattern));
        };
        // A text over the artwork: most of its box lies on a shown picture (not above it,
        // where a wide picture leaves the slide's own background free).
        const auto overArtwork = [artwork](const LayoutInspector::Finding &finding) {
            return std::any_of(artwork.cbegin(), artwork.cend(), [&finding](const QRectF &p) {
                return finding.box.center().y() >= p.top() - LayoutInspector::kSlack
                    && p.intersects(finding.box);
            });
        };
        return {
            // The client's first name is one line cut with an ellipsis, by design.
            { K::Cut, rx("/clientName\\|"), QStringLiteral("the name is one elided line") },
            // A dish card's name has two lines, then an ellipsis, by design.
            { K::Cut, rx("/recommendationName\\|"), QStringLiteral("card names take two lines") },
            // Panel texts far longer than the panel (the stress texts): at the readable floor
            // they show the lines that fit and end in an ellipsis.
            { K::Cut, rx("-greeting\\|.*/(anonymGreeting|anonymLoyaltyText|clientBottomText)\\|"),
              QStringLiteral("cut at the readable floor") },
            // The promotion's name and the modern tags, where they are drawn over the
            // restaurant's own artwork, whose colours no design can know: their contrast is
            // the artwork's. Above a wide picture they stand on the slide and must read there.
            { K::Contrast, rx("(/widgetPromo/promoName|^modern-.*/widgetPromo/.*promoTag)\\|"),
              QStringLiteral("text over the promotion artwork"), 0, overArtwork },
        };
    }

    // The scene boxes of the promotion pictures on screen, within their clipping boxes.
    static QList<QRectF> artworkOn(Window &window)
    {
        QList<QRectF> boxes;
        for (QQuickItem *picture : window.findAll("promoPicture")) {
            if (!picture->isVisible() || !picture->parentItem())
                continue;
            QQuickItem *clip = picture->parentItem();
            const QRectF shown
                = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
            boxes << shown.intersected(
                clip->mapRectToScene(QRectF(0, 0, clip->width(), clip->height())));
        }
        return boxes;
    }

private slots:
    void initTestCase() { m_clock.start(); }
    void init()
    {
        HomeTestEnv::setUp();
        m_server = new FakeHttpServer(this);
        QVERIFY(m_server->start());
        m_cacheDir = std::make_unique<QTemporaryDir>();
        const QString cacheDir = m_cacheDir->path();
        Registry::instance().registerLazySingleton<NetworkImageCache>(
            [cacheDir] { return std::make_unique<NetworkImageCache>(cacheDir); });
        Registry::instance().registerLazySingleton<ServiceDishImages>(
            [] { return std::make_unique<ServiceDishImages>(); });
    }
    void cleanup()
    {
        HomeTestEnv::tearDown();
        delete m_server;
        m_server = nullptr;
        m_cacheDir.reset();
    }
    void cleanupTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/layout")));
        for (auto it = m_sheets.cbegin(); it != m_sheets.cend(); ++it)
            QVERIFY(it.value().render().save(
                QStringLiteral("artifacts/layout/sheet-%1.png").arg(it.key())));
        for (auto it = m_excused.cbegin(); it != m_excused.cend(); ++it)
            qInfo("excused %5d  %s", it.value(), qPrintable(it.key()));
        qInfo("layout matrix: %lld ms", qint64(m_clock.elapsed()));
    }

    // What a text stands on is the page's own colour, exactly: the glyphs' antialiased edges
    // that fall among its shades do not move it (a #F8F8F8 page must not read as #F7F7F7, which
    // costs a text at the line its last hundredth).
    void backgroundIsTheExactColour_data()
    {
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("text");
        QTest::newRow("black on near white") << QColor(0xF8F8F8) << QColor(Qt::black);
        QTest::newRow("grey on dark") << QColor(0x202020) << QColor(0x878787);
        QTest::newRow("grey on white") << QColor(0xFFFFFF) << QColor(0x767676);
    }
    void backgroundIsTheExactColour()
    {
        QFETCH(QColor, page);
        QFETCH(QColor, text);
        QImage image(240, 40, QImage::Format_RGB32);
        image.fill(page);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font;
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(image.rect(), Qt::AlignCenter,
                         QStringLiteral("Добавки 1 234.50 ₽"));
        painter.end();
        QCOMPARE(LayoutInspector::backgroundOf(image, image.rect(), text), page);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("stress");
        const QList<QSize> sizes { QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080) };
        const QStringList states { QStringLiteral("order"),       QStringLiteral("client"),
                                   QStringLiteral("client-recs"), QStringLiteral("anonym"),
                                   QStringLiteral("cards-1"),     QStringLiteral("cards-2"),
                                   QStringLiteral("cards-3"),     QStringLiteral("cards-4"),
                                   QStringLiteral("promo"),       QStringLiteral("payment"),
                                   QStringLiteral("paid-points"), QStringLiteral("paid-nopoints"),
                                   QStringLiteral("idle") };
        // Each stress fixture on the states that show it.
        const QList<std::pair<QString, QStringList>> stresses {
            { QStringLiteral("name60"),
              { QStringLiteral("order"), QStringLiteral("client"), QStringLiteral("cards-1"),
                QStringLiteral("cards-4"), QStringLiteral("promo") } },
            { QStringLiteral("name200"),
              { QStringLiteral("order"), QStringLiteral("client"), QStringLiteral("cards-1"),
                QStringLiteral("cards-4"), QStringLiteral("promo") } },
            { QStringLiteral("greeting"), { QStringLiteral("client"), QStringLiteral("anonym") } },
            { QStringLiteral("money"),
              { QStringLiteral("order"), QStringLiteral("cards-2"), QStringLiteral("payment"),
                QStringLiteral("paid-points") } },
            { QStringLiteral("zero"), { QStringLiteral("order"), QStringLiteral("payment") } },
            { QStringLiteral("negative"), { QStringLiteral("order"), QStringLiteral("payment") } },
            { QStringLiteral("lines50"), { QStringLiteral("order") } },
            { QStringLiteral("emoji"), { QStringLiteral("client"), QStringLiteral("order") } },
        };
        for (const char *preset : { "basic", "classic", "modern" }) {
            for (const char *theme : { "light", "dark" })
                for (const QSize size : sizes)
                    for (const QString &state : states)
                        QTest::addRow("%s-%s-%dx%d-%s", preset, theme, size.width(), size.height(),
                                      qPrintable(state))
                            << QString::fromLatin1(preset) << QString::fromLatin1(theme) << size
                            << state << QString();
            // Stress, one cell a pair: by turns the small window in the light theme and the
            // large one in the dark, shifted per variant so each pair meets both.
            int turn = preset[0] == 'c' ? 1 : 0;
            for (const auto &[stress, onStates] : stresses) {
                for (const QString &state : onStates) {
                    const bool small = turn++ % 2 == 0;
                    const char *theme = small ? "light" : "dark";
                    const QSize size = small ? QSize(1024, 768) : QSize(1920, 1080);
                    QTest::addRow("%s-%s-%dx%d-%s-%s", preset, theme, size.width(), size.height(),
                                  qPrintable(state), qPrintable(stress))
                        << QString::fromLatin1(preset) << QString::fromLatin1(theme) << size
                        << state << stress;
                }
            }
        }
    }
    void screens()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        QFETCH(QString, state);
        QFETCH(QString, stress);
        setPreset(preset, theme);
        AppTranslates::setUpperCaseSource([] { return true; });
        di<ServiceAppContext>().setContext(context(state, stress));
        Window window(size);
        // Dish pictures come as the program has them, through the dish service.
        window.view()->engine()->addImageProvider(DishImageProvider::kProviderId,
                                                  new DishImageProvider(di<ServiceDishImages>()));
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));

        if (state == QLatin1String("idle")) {
            QTRY_VERIFY_WITH_TIMEOUT(
                window.find("idlePicture") && window.find("idlePicture")->isVisible(), 10000);
        } else if (state.startsWith(QLatin1String("cards-"))) {
            const int count = state.right(1).toInt();
            QTRY_COMPARE_WITH_TIMEOUT(
                int(window.findAll(count == 1 ? "promoSingleCard" : "widgetRecommendation").size()),
                count, 10000);
            // Every card with a picture shows it (the third has none: its placeholder).
            const int pictures = count >= 3 ? count - 1 : count;
            const auto shown = [&window] {
                int n = 0;
                for (QQuickItem *image : window.findAll("recommendationImage"))
                    n += image->isVisible() ? 1 : 0;
                return n;
            };
            QTRY_COMPARE_WITH_TIMEOUT(shown(), pictures, 10000);
        }
        if (state == QLatin1String("promo")) {
            // The promotion is the second slide: the bar is moved to it.
            QQuickItem *pages = window.find("promoPages");
            QObject *bar = window.find("widgetPromoBar");
            QVERIFY(pages && bar);
            QObject *barModel = bar->property("viewModel").value<QObject *>();
            QTRY_VERIFY(pages->property("count").toInt() > 0);
            const int page = barModel->property("initialPage").toInt() + 1;
            QVERIFY(QMetaObject::invokeMethod(pages, "positionViewAtIndex", Q_ARG(int, page),
                                              Q_ARG(int, 1)));
            QTRY_VERIFY_WITH_TIMEOUT(
                window.find("promoPicture") && window.find("promoPicture")->isVisible(), 10000);
        }
        if (window.find("profilePicture") || state.startsWith(QLatin1String("client"))) {
            QTRY_VERIFY_WITH_TIMEOUT(
                window.find("profilePicture") && window.find("profilePicture")->isVisible(), 10000);
        }
        QTest::qWait(50); // pictures that arrived reach a frame
        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        QCOMPARE(image.size(), size);

        // Behind the payment dialog's scrim nothing is meant to be read: the dialog alone.
        QQuickItem *inspected = window.root();
        if (QQuickItem *place = window.find("dialogPaymentPlace");
            place && place->property("active").toBool()) {
            inspected = place->property("item").value<QQuickItem *>();
            QVERIFY(inspected);
        }
        const QString label = QStringLiteral("%1-%2-%3x%4-%5%6")
                                  .arg(preset, theme)
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(state, stress.isEmpty() ? QString() : "-" + stress);
        LayoutInspector inspector;
        const QList<LayoutInspector::Finding> all = inspector.inspect(inspected, image);
        QVERIFY(!inspector.texts().isEmpty());
        const QList<LayoutInspector::Exception> excused = exceptions(artworkOn(window));
        const QList<LayoutInspector::Finding> left
            = LayoutInspector::unexplained(all, excused, label);
        for (const LayoutInspector::Finding &finding : all) {
            // GS_LAYOUT_ALL=1 lists every finding, excused or not, for a person to read.
            if (qEnvironmentVariableIsSet("GS_LAYOUT_ALL"))
                qInfo().noquote() << "ALL" << label << finding.toString();
            for (const LayoutInspector::Exception &exception : excused) {
                if (exception.covers(finding, label)) {
                    ++m_excused[exception.reason];
                    break;
                }
            }
        }
        QVERIFY(QDir().mkpath(QStringLiteral("artifacts/layout/") + preset));
        QVERIFY(image.save(QStringLiteral("artifacts/layout/%1/%2.png").arg(preset, label)));
        if (stress.isEmpty()) {
            if (!m_sheets.contains(preset))
                m_sheets.insert(preset, ContactSheet(240, 13)); // the 13 states side by side
            m_sheets[preset].add(label.mid(preset.size() + 1), image);
        }

        QStringList lines;
        for (const LayoutInspector::Finding &finding : left)
            lines << finding.toString();
        if (!lines.isEmpty())
            qWarning().noquote() << "FINDINGS" << label << "\n  " + lines.join("\n  ");
        QVERIFY2(left.isEmpty(), qPrintable(lines.join(QLatin1String("; "))));
    }
};

GS_TEST_MAIN(TestLayoutInspection)
#include "tst_LayoutInspection.moc"
