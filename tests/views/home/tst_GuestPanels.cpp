/*
 * Checks the client, anonymous and payment panels at three depths: static compute functions given
 * a context directly, model objects that read the context held by ServiceAppContext, and the whole
 * home screen drawn in a window. Contexts come from two builders that start from the one-line
 * order fixture and override the client, loyalty, status and screen fields a test cares about.
 * Table-driven tests pair a data slot with a test slot of the same name. Where a model is built,
 * the preset and the context go in first; screen tests also set the display scale from the window
 * size before loading the QML. Services are rebuilt around each test, so state set in them is set
 * again where needed.
 */
#include "ContrastRatio.h"
#include "DesignConfig.h"
#include "DialogPaymentModel.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "LayoutInspector.h"
#include "PlumeDesign.h"
#include "TestMain.h"
#include "TextFit.h"
#include "WidgetAnonymModel.h"
#include "WidgetCircleImage.h"
#include "WidgetClientModel.h"
#include "WidgetProfileImageModel.h"
#include "WidgetSvgImage.h"

#include <QPainter>

#include <QSignalSpy>
#include <limits>
#include <tuple>

using namespace HomeTestEnv;

// The client, anonymous and payment panels: what each shows for a context (texts, heights,
// points, spans, gaps), the avatar placeholder rules, outside data that is too long or out of
// range, and the panels drawn in the home screen.
class TestGuestPanels : public QObject
{
    Q_OBJECT

    static AppContext clientContext(const QString &name, qint64 total, bool earn,
                                    const QString &greeting, int recommendations, int promotions)
    {
        // The fixture supplies an order without a client and a loyalty block with earning on; the
        // lines below override the parts the client panel depends on.
        AppContext context = orderContext(1);
        Client client;
        client.name = name;
        context.order->client = client;
        // A reference into the order held by this context, so the writes land in the returned
        // value. It must not be used after the order is replaced or reset.
        Loyalty &loyalty = context.order->loyalty;
        loyalty.clientPointsTotal = total;
        loyalty.bonusEarnEnabled = earn;
        loyalty.clientGreetingMessage = greeting;
        for (int i = 0; i < recommendations; ++i) {
            Recommendation r;
            r.name = QStringLiteral("Десерт %1").arg(i);
            loyalty.recommendations << r;
        }
        // The picture address is a port on the local machine where ordinarily nothing listens, so
        // a picture load stays off the network and fails.
        for (int i = 0; i < promotions; ++i) {
            Promotion p;
            p.name = QStringLiteral("Акция %1").arg(i);
            p.imageUrl = QStringLiteral("http://127.0.0.1:1/p%1.png").arg(i);
            loyalty.promotions << p;
        }
        return context;
    }

    // An absent client name means an order without a client, while an empty one means a client who
    // has no name. The dialog treats the two differently: with the second, points are still
    // announced.
    static AppContext paymentContext(const QString &status, std::optional<QString> clientName,
                                     qint64 points, const QString &screen = {})
    {
        AppContext context = orderContext(1);
        context.order->status = status;
        context.currentIikoScreen = screen;
        // Replaces the 1500 earned points of the fixture, which would otherwise add a points line
        // to a paid order.
        context.order->loyalty.orderPointsEarned = points;
        if (clientName) {
            Client client;
            client.name = *clientName;
            context.order->client = client;
        } else {
            // The fixture has no client already; the reset keeps the "no client" case true even if
            // the fixture gains one later.
            context.order->client.reset();
        }
        return context;
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. A test that
    // switches to another preset therefore need not restore "basic".
    void init()
    {
        HomeTestEnv::setUp();
        setPreset(QStringLiteral("basic"));
    }
    // Qt Test runs this after a failed row too, where QVERIFY or QCOMPARE has returned early, so a
    // failure does not leave its services behind for the next row.
    void cleanup() { HomeTestEnv::tearDown(); }

    // The height depends on the bottom text: 208 with a greeting message or the recommendations
    // title, 100 without. The points column is compared only in rows where earning is on. Values
    // need the exact column type, hence the qint64 and the 100.0, because Qt Test does not convert
    // an int to a double column.
    void clientPanel_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("earn");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<int>("recommendations");
        QTest::addColumn<int>("promotions");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("bottom");

        // The single promotion is enough to suppress the recommendations title, so the two
        // recommendations leave no bottom text and the panel stays at 100.
        QTest::newRow("no message, recommendations and promotions: short, no bottom text")
            << true << "Анна" << qint64(0) << false << "" << 2 << 1 << 100.0 << "АННА"
            << ""
            << "";
        // The same two recommendations as in the row above, now without a promotion: the title
        // appears and the panel grows to 208.
        QTest::newRow("recommendations only: the recommendations title")
            << true << "Анна" << qint64(0) << false << "" << 2 << 0 << 208.0 << "АННА"
            << ""
            << "РЕКОМЕНДУЕМ\nПОПРОБОВАТЬ";
        // Digits are grouped in threes from the right, so 12500 reads "12 500". With upper case
        // off the name stays as received.
        QTest::newRow("greeting message, upper case off")
            << false << "Анна" << qint64(12500) << true << "Рады вас видеть" << 0 << 0 << 208.0
            << "Анна"
            << "12 500"
            << "Рады вас видеть";
        // Showing points does not make the panel taller: without a bottom text it stays at 100.
        QTest::newRow("earning on, 1500 points")
            << true << "Анна" << qint64(1500) << true << "" << 0 << 0 << 100.0 << "АННА"
            << "1 500"
            << "";
        // The total is the same 1500 as in the row above, so the earning flag alone decides that
        // the points are hidden.
        QTest::newRow("earning off hides the points")
            << true << "Анна" << qint64(1500) << false << "" << 0 << 0 << 100.0 << "АННА"
            << ""
            << "";
        // Three digits make one full group, so a grouping that counted the minus as a digit would
        // put a separator after it.
        QTest::newRow("negative points keep the sign outside the groups")
            << false << "Олег" << qint64(-500) << true << "" << 0 << 0 << 100.0 << "Олег"
            << "-500"
            << "";
        // A double holds 53 significant bits and would round this value up to ...808, so the final
        // 807 proves the number is formatted as an integer.
        QTest::newRow("huge points, exactly")
            << false << "Олег" << std::numeric_limits<qint64>::max() << true << "" << 0 << 0
            << 100.0 << "Олег"
            << "9 223 372 036 854 775 807"
            << "";
        // The magnitude is one more than the largest qint64, so negating the value to format its
        // digits would overflow. The row pins the correct text for that edge.
        QTest::newRow("smallest points") << false << "Олег" << std::numeric_limits<qint64>::min()
                                         << true << "" << 0 << 0 << 100.0 << "Олег"
                                         << "-9 223 372 036 854 775 808"
                                         << "";
    }
    void clientPanel()
    {
        QFETCH(bool, upper);
        QFETCH(QString, name);
        QFETCH(qint64, total);
        QFETCH(bool, earn);
        QFETCH(QString, greeting);
        QFETCH(int, recommendations);
        QFETCH(int, promotions);
        QFETCH(double, height);
        QFETCH(QString, shownName);
        QFETCH(QString, points);
        QFETCH(QString, bottom);
        // The source has to be in place before compute reads it. The flag is captured by value
        // because the installed function may be called after this stack frame is gone.
        AppTranslates::setUpperCaseSource([upper] { return upper; });
        const AppContext context
            = clientContext(name, total, earn, greeting, recommendations, promotions);
        const WidgetClientModel::Content content = WidgetClientModel::compute(&context);
        QVERIFY(content.present);
        QCOMPARE(content.height, height);
        QCOMPARE(content.greeting, QStringLiteral("Привет,"));
        QCOMPARE(content.name, shownName);
        // Visibility follows the flag, not the amount: the rows with negative totals still expect
        // the points to be shown.
        QCOMPARE(content.showPoints, earn);
        QCOMPARE(content.pointsLabel, QStringLiteral("Баллов")); // a label keeps its case
        // With earning off the points are hidden, so their text is left open rather than pinned.
        if (earn)
            QCOMPARE(content.pointsText, points);
        QCOMPARE(content.bottomText, bottom);
    }

    // Takes away one level at a time: no context, an order without a client, a context without an
    // order. In all three the panel is absent, and the middle case also checks that it reserves no
    // height.
    void clientPanelNeedsAClient()
    {
        QVERIFY(!WidgetClientModel::compute(nullptr).present);
        AppContext context = orderContext(1);
        QVERIFY(!WidgetClientModel::compute(&context).present);
        QCOMPARE(WidgetClientModel::compute(&context).height, 0.0);
        context.order.reset();
        QVERIFY(!WidgetClientModel::compute(&context).present);
    }

    void failedPromotionPicturesDoNotChangeTheClientPanel()
    {
        AppTranslates::setUpperCaseSource([] { return false; });
        // Two recommendations and one promotion. If a failed picture removed its promotion from
        // the decision, the recommendations title would return and the height would be 208 instead
        // of 100.
        const AppContext context = clientContext(QStringLiteral("Анна"), 0, false, {}, 2, 1);
        di<ServiceAppContext>().setContext(context);
        // The failure is recorded before the model is built, so the first result the model gives
        // already has to cope with it.
        di<ServiceAppContext>().addFailedImageUrl(context.order->loyalty.promotions[0].imageUrl);
        WidgetClientModel model;
        // The lists as received decide: a promotion is there, so no recommendations title.
        QCOMPARE(model.panelHeight(), 100.0);
        QVERIFY(model.bottomText().isEmpty());
    }

    // Every text colour of the panels reads on the panel (3:1), in each variant and theme: a
    // design's dark accent on a dark panel is lightened just enough.
    void panelTextsRead_data()
    {
        // Three presets times two themes give six rows, named like "classic dark".
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        for (const char *preset : { "basic", "classic", "modern" })
            for (const char *theme : { "light", "dark" })
                QTest::addRow("%s %s", preset, theme)
                    << QString::fromLatin1(preset) << QString::fromLatin1(theme);
    }
    void panelTextsRead()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        // Replaces the preset chosen in init. It comes before the models are built, so the colours
        // they report belong to this preset and theme.
        setPreset(preset, theme);
        // One context serves both models: it holds a client with visible points and, below, the
        // two anonymous texts.
        AppContext context = clientContext(QStringLiteral("Анна"), 12500, true, {}, 0, 0);
        context.order->loyalty.anonymousGreetingText = QStringLiteral("Здравствуйте");
        context.order->loyalty.anonymousLoyaltyText = QStringLiteral("Накопите 150 баллов");
        di<ServiceAppContext>().setContext(context);
        WidgetClientModel client;
        WidgetAnonymModel anonym;
        // The ratio is taken against the panel colour alone. Were that colour translucent, the
        // contrast seen would also depend on what lies behind the panel.
        QCOMPARE(client.panelColor().alpha(), 255);
        // Pairs a text colour with the panel it is drawn on, so a further colour needs just one
        // more tuple. The failure message prints both colours as hex without their alpha.
        for (const auto &[name, color, panel] :
             { std::tuple { "client text", client.textColor(), client.panelColor() },
               std::tuple { "client label", client.mutedColor(), client.panelColor() },
               std::tuple { "client points", client.accentColor(), client.panelColor() },
               std::tuple { "anonymous text", anonym.textColor(), anonym.panelColor() },
               std::tuple { "anonymous digits", anonym.accentColor(), anonym.panelColor() } })
            QVERIFY2(contrastRatio(color, panel) >= 3.0,
                     qPrintable(QStringLiteral("%1: %2 on %3")
                                    .arg(QLatin1String(name), color.name(), panel.name())));
    }

    // Parts and accents run in parallel: entry i of one describes entry i of the other. A run of
    // digits is one accented span, and the text between runs is plain.
    void loyaltySpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QList<bool>>("accents");
        // The percent sign belongs to the plain span after the digits, so "5%" is split between
        // two styles.
        QTest::newRow("percent") << "Копите 5% с каждого заказа"
                                 << QStringList { "Копите ", "5", "% с каждого заказа" }
                                 << QList<bool> { false, true, false };
        QTest::newRow("number in the middle")
            << "Накопите 150 баллов" << QStringList { "Накопите ", "150", " баллов" }
            << QList<bool> { false, true, false };
        // Text that starts and ends with digits gives no empty plain span at either end: three
        // spans, not five.
        QTest::newRow("digits at both ends") << "10 из 20" << QStringList { "10", " из ", "20" }
                                             << QList<bool> { true, false, true };
        QTest::newRow("no digits")
            << "Спасибо" << QStringList { "Спасибо" } << QList<bool> { false };
        // An empty text yields no spans at all, rather than one empty span.
        QTest::newRow("empty") << "" << QStringList {} << QList<bool> {};
    }
    void loyaltySpans()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QFETCH(QList<bool>, accents);
        const QList<WidgetAnonymModel::Span> spans = WidgetAnonymModel::styledSpans(text);
        // Must precede the loop: a mismatch returns here, so indexing the expected lists below
        // stays in range.
        QCOMPARE(spans.size(), parts.size());
        QString joined;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QCOMPARE(spans[i].text, parts[i]);
            QCOMPARE(spans[i].accent, accents[i]);
            joined += spans[i].text;
        }
        // The spans put together give back the source text, so no character is lost or doubled at
        // a boundary. It also catches a table row whose expected parts do not add up to its text.
        QCOMPARE(joined, text);
    }

    // One of the two texts is enough to make the panel present. The QR code needs both a present
    // panel and some data.
    void anonymPanel_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("loyalty");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("showQr");
        QTest::newRow("texts and QR") << "Добро пожаловать"
                                      << "Копите 5%"
                                      << "https://example.org/join" << true << true;
        QTest::newRow("greeting only") << "Добро пожаловать"
                                       << ""
                                       << "" << true << false;
        // The code is shown for any data that is not empty; "x" is no web address and still
        // counts.
        QTest::newRow("loyalty text only") << ""
                                           << "Копите 5%"
                                           << "x" << true << true;
        // A code without a word of explanation is not shown, so here the data cannot make the
        // panel present.
        QTest::newRow("QR data alone shows nothing")
            << ""
            << ""
            << "https://example.org/join" << false << false;
    }
    void anonymPanel()
    {
        QFETCH(QString, greeting);
        QFETCH(QString, loyalty);
        QFETCH(QString, qr);
        QFETCH(bool, present);
        QFETCH(bool, showQr);
        // Upper case is on in all rows so that a QR payload wrongly passed through the same
        // conversion would differ from its lower-case source.
        AppTranslates::setUpperCaseSource([] { return true; });
        AppContext context = orderContext(1);
        context.order->loyalty.anonymousGreetingText = greeting;
        context.order->loyalty.anonymousLoyaltyText = loyalty;
        context.order->loyalty.anonymousQrData = qr;
        di<ServiceAppContext>().setContext(context);
        WidgetAnonymModel model;
        QCOMPARE(model.present(), present);
        // The panel has one height whenever it is present, whether it holds one text or two and
        // with or without the code.
        QCOMPARE(model.panelHeight(), present ? 208.0 : 0.0);
        QCOMPARE(model.showQr(), showQr);
        // An absent panel has its presence, height and QR flag pinned; its texts are left open.
        if (present) {
            QCOMPARE(model.greeting(), greeting.toUpper());
            QCOMPARE(model.loyaltyText(), loyalty.toUpper());
            // The QR code encodes the data unchanged (no upper case).
            QCOMPARE(model.qrData(), qr);
        }
    }

    void anonymPanelWithoutContextOrOrder()
    {
        QVERIFY(!WidgetAnonymModel::compute(nullptr).present);
        AppContext context;
        QVERIFY(!WidgetAnonymModel::compute(&context).present);
    }

    // With no placeholder configured, the default figure is tinted. Once one is set the tint goes,
    // even if the picture chosen is still the default one.
    void placeholder_data()
    {
        QTest::addColumn<QString>("female");
        QTest::addColumn<QString>("male");
        QTest::addColumn<QString>("neutral");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("tinted");
        QTest::newRow("none set: the tinted default") << ""
                                                      << ""
                                                      << ""
                                                      << "assets/images/profile_male.svg" << true;
        // A female placeholder alone does not become the picture, but it does switch the tint off,
        // so the picture and the tint are decided separately.
        QTest::newRow("only female: the plain default")
            << "images/f.png"
            << ""
            << ""
            << "assets/images/profile_male.svg" << false;
        // Host and folders are dropped: from ".../a/b/neutral.png" the file name is kept and
        // looked up as "assets/images/neutral.png", so the picture comes from the local assets.
        QTest::newRow("neutral: its last segment among the images")
            << ""
            << ""
            << "https://cdn.example.org/a/b/neutral.png"
            << "assets/images/neutral.png" << false;
    }
    void placeholder()
    {
        QFETCH(QString, female);
        QFETCH(QString, male);
        QFETCH(QString, neutral);
        QFETCH(QString, asset);
        QFETCH(bool, tinted);
        DesignConfig design;
        // An empty cell leaves the design field at its default instead of assigning an empty
        // string, so the rows can express "not set".
        if (!female.isEmpty())
            design.avatarPlaceholderFemale = female;
        if (!male.isEmpty())
            design.avatarPlaceholderMale = male;
        if (!neutral.isEmpty())
            design.avatarPlaceholderNeutral = neutral;
        const auto placeholder = WidgetProfileImageModel::placeholderFor(design);
        QCOMPARE(placeholder.tinted, tinted);
        // Comparing the end of the address leaves open the root before it, which depends on where
        // the assets are installed. The message prints the full address.
        QVERIFY2(placeholder.url.toString().endsWith(asset),
                 qPrintable(placeholder.url.toString()));
        QCOMPARE(placeholder.isSvg, asset.endsWith(QLatin1String(".svg")));
    }

    // The tint recolours every drawn pixel; the figure of an icon survives it only where it is
    // cut out of the shape. Points are in the icon's own 24 or 96 units.
    void paidCheckMarkSurvivesTheTint()
    {
        // The tint is opaque, so comparing a drawn pixel with it checks both the colour and full
        // coverage.
        const QColor tint(0x43, 0xaf, 0x00);
        WidgetSvgImage icon;
        icon.setColor(tint);
        icon.setAsset(QStringLiteral("assets/icons/promo_done.svg"));
        // Checked without waiting: the icon is expected to be ready as soon as setAsset returns.
        QCOMPARE(icon.status(), WidgetSvgImage::Ready);
        // The icon is 24 units wide, so at 96 pixels one unit is four pixels. The helper below
        // turns (8.5, 14.5) into pixel (34, 58).
        const QImage drawn = icon.render(QSize(96, 96));
        const auto at = [&](double x, double y) {
            return drawn.pixelColor(int(x * 4), int(y * 4));
        };
        // On the mark's two strokes and at its corner: transparent.
        QCOMPARE(at(8.5, 14.5).alpha(), 0);
        QCOMPARE(at(10.5, 16.2).alpha(), 0);
        QCOMPARE(at(14, 12.5).alpha(), 0);
        // On the disc around it: the tint.
        QCOMPARE(at(12, 4), tint);
        // This point lies inside the disc above the mark, at pixel (48, 36). It fails if the
        // cut-out grows beyond the strokes.
        QCOMPARE(at(12, 9), tint);
        QCOMPARE(at(8, 18), tint);
        QCOMPARE(at(19, 14), tint);
        // Outside the disc: nothing.
        QCOMPARE(at(1, 1).alpha(), 0);
    }

    void defaultAvatarSurvivesTheTint()
    {
        // Makes the completion hook callable from the test. Normally the QML engine calls it, and
        // this item is created without an engine.
        struct Circle : WidgetCircleImage
        {
            using WidgetCircleImage::componentComplete;
        };
        const QColor tint(0x30, 0x30, 0x30);
        const QColor background(0xe0, 0xe0, 0xe0);
        Circle avatar;
        // The size equals the icon's own 96 units, so the pixel positions checked below are icon
        // units without any scaling.
        avatar.setSize(QSizeF(96, 96));
        avatar.setTint(tint);
        avatar.setBackground(background);
        // A default design has no placeholder set, which selects the tinted default figure.
        avatar.setSource(WidgetProfileImageModel::placeholderFor(DesignConfig()).url);
        // Comes after the properties, as the engine does it once an item's initial values are
        // assigned. The status on the next line is then read without waiting.
        avatar.componentComplete();
        QCOMPARE(avatar.status(), WidgetCircleImage::Ready);
        QImage drawn(96, 96, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents; without the fill, pixels the avatar leaves alone
        // would hold random values.
        drawn.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read, since the image should
            // not be inspected while a painter is still active on it.
            QPainter painter(&drawn);
            avatar.paint(&painter);
        }
        // Head and shoulders show the background through the tinted disc.
        QCOMPARE(drawn.pixelColor(48, 37), background);
        QCOMPARE(drawn.pixelColor(48, 25), background);
        QCOMPARE(drawn.pixelColor(48, 75), background);
        QCOMPARE(drawn.pixelColor(30, 80), background);
        QCOMPARE(drawn.pixelColor(48, 10), tint);
        QCOMPARE(drawn.pixelColor(20, 45), tint);
        QCOMPARE(drawn.pixelColor(76, 45), tint);
        QCOMPARE(drawn.pixelColor(48, 56), tint); // the neck between head and shoulders
    }

    // With a picture address the model passes it on; without one the address is empty and the
    // placeholder is left to stand in.
    void profileImageFollowsTheClient()
    {
        AppContext context = clientContext(QStringLiteral("Анна"), 0, false, {}, 0, 0);
        context.order->client->imageUrl = QStringLiteral("http://127.0.0.1:1/anna.png");
        di<ServiceAppContext>().setContext(context);
        WidgetProfileImageModel model;
        QCOMPARE(model.imageUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/anna.png")));
        // The tint is available even while the client has a picture of their own, so it does not
        // depend on the placeholder being in use.
        QVERIFY(model.placeholderTint().isValid());
        // This edits the test's own context; the model reads the one in the service, so it has to
        // be set again.
        context.order->client->imageUrl.clear();
        di<ServiceAppContext>().setContext(context);
        // Rebuilt by hand, so the check does not depend on when or how the model hears of a new
        // context.
        model.rebuild();
        QVERIFY(model.imageUrl().isEmpty());
    }

    // An empty points line means no points are shown. The gaps follow from that: 18 and 26 around
    // a points line, 10 and 40 without one.
    void payment_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("hasClient");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("pointsLine");
        QTest::addColumn<double>("gapTitle");
        QTest::addColumn<double>("gapMessage");

        // The client has five points coming, yet they are not announced while the order is still
        // to be paid.
        QTest::newRow("at payment")
            << "New"
            << "OrderPayScreen" << true << "Анна" << qint64(5) << "ОПЛАТА ЗАКАЗА"
            << "Пожалуйста, оплатите заказ"
            << "" << 10.0 << 40.0;
        QTest::newRow("paid, 1 point") << "Closed"
                                       << "" << true << "Анна" << qint64(1) << "ЗАКАЗ ОПЛАЧЕН"
                                       << "Анна, вам начислено"
                                       << "+1 балл" << 18.0 << 26.0;
        QTest::newRow("paid, 2 points") << "Closed"
                                        << "" << true << "Анна" << qint64(2) << "ЗАКАЗ ОПЛАЧЕН"
                                        << "Анна, вам начислено"
                                        << "+2 балла" << 18.0 << 26.0;
        // A last digit of 5 takes the same word form as 0 and 6 to 9.
        QTest::newRow("paid, 25 points") << "Closed"
                                         << "" << true << "Анна" << qint64(25) << "ЗАКАЗ ОПЛАЧЕН"
                                         << "Анна, вам начислено"
                                         << "+25 баллов" << 18.0 << 26.0;
        // Russian plural forms, not English ones.
        QTest::newRow("paid, 3 points") << "Closed"
                                        << "" << true << "Анна" << qint64(3) << "ЗАКАЗ ОПЛАЧЕН"
                                        << "Анна, вам начислено"
                                        << "+3 балла" << 18.0 << 26.0;
        // The form follows the last digit here: 21 is worded like 1, and 22 below like 2.
        QTest::newRow("paid, 21 points") << "Closed"
                                         << "" << true << "Анна" << qint64(21) << "ЗАКАЗ ОПЛАЧЕН"
                                         << "Анна, вам начислено"
                                         << "+21 балл" << 18.0 << 26.0;
        QTest::newRow("paid, 22 points") << "Closed"
                                         << "" << true << "Анна" << qint64(22) << "ЗАКАЗ ОПЛАЧЕН"
                                         << "Анна, вам начислено"
                                         << "+22 балла" << 18.0 << 26.0;
        // The exception to the last-digit rule: 12 ends in 2 but, like 11 to 14 in general, takes
        // the form used for 25.
        QTest::newRow("paid, 12 points") << "Closed"
                                         << "" << true << "Анна" << qint64(12) << "ЗАКАЗ ОПЛАЧЕН"
                                         << "Анна, вам начислено"
                                         << "+12 баллов" << 18.0 << 26.0;
        // Zero drops the points line and brings back the gaps of 10 and 40.
        QTest::newRow("paid, 0 points") << "Closed"
                                        << "" << true << "Анна" << qint64(0) << "ЗАКАЗ ОПЛАЧЕН"
                                        << "Анна, вам начислено"
                                        << "" << 10.0 << 40.0;
        // The order carries 40 points but there is nobody to credit them to, so the dialog thanks
        // the guest and omits the points.
        QTest::newRow("paid, no client") << "Closed"
                                         << "" << false << "" << qint64(40) << "ЗАКАЗ ОПЛАЧЕН"
                                         << "Спасибо за заказ!"
                                         << "" << 10.0 << 40.0;
        // Unlike the row above there is a client, just without a name: the message falls back to
        // the general thanks while the points line stays.
        QTest::newRow("paid, client without a name")
            << "Closed"
            << "" << true << "" << qint64(10) << "ЗАКАЗ ОПЛАЧЕН"
            << "Спасибо за заказ!"
            << "+10 баллов" << 18.0 << 26.0;
        // A negative amount is handled like zero, so no "+-3" can appear.
        QTest::newRow("paid, negative points")
            << "Closed"
            << "" << true << "Анна" << qint64(-3) << "ЗАКАЗ ОПЛАЧЕН"
            << "Анна, вам начислено"
            << "" << 10.0 << 40.0;
        // The amount is written without digit groups here, unlike the total in the client panel.
        // It ends in 07, which selects the same word form as 25.
        QTest::newRow("paid, huge points")
            << "Closed"
            << "" << true << "Анна" << std::numeric_limits<qint64>::max() << "ЗАКАЗ ОПЛАЧЕН"
            << "Анна, вам начислено"
            << "+9223372036854775807 баллов" << 18.0 << 26.0;
    }
    void payment()
    {
        QFETCH(QString, status);
        QFETCH(QString, screen);
        QFETCH(bool, hasClient);
        QFETCH(QString, name);
        QFETCH(qint64, points);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, pointsLine);
        QFETCH(double, gapTitle);
        QFETCH(double, gapMessage);
        // Upper case is on, yet the expected messages are in mixed case: the conversion applies to
        // the title and leaves the message as written.
        AppTranslates::setUpperCaseSource([] { return true; });
        const AppContext context = paymentContext(
            status, hasClient ? std::optional<QString>(name) : std::nullopt, points, screen);
        const DialogPaymentModel::Content content = DialogPaymentModel::compute(&context);
        // Paid depends on the order status; the payment screen name alone does not make an order
        // paid.
        QCOMPARE(content.paid, status == QLatin1String("Closed"));
        QCOMPARE(content.title, title);
        QCOMPARE(content.message, message);
        QCOMPARE(content.withPoints, !pointsLine.isEmpty());
        // The amount and its word are separate fields, so they are joined here to compare them
        // with the single text in the table.
        if (content.withPoints)
            QCOMPARE(content.pointsText + QLatin1Char(' ') + content.pointsWord, pointsLine);
        QCOMPARE(content.gapAfterTitle, gapTitle);
        QCOMPARE(content.gapAfterMessage, gapMessage);
    }

    // The terminal can report its payment screen while no order is present. The result must then
    // be neither paid nor with points, and a null context is handled the same way.
    void paymentWithoutOrder()
    {
        AppContext context;
        context.currentIikoScreen = QStringLiteral("OrderPayScreen");
        const DialogPaymentModel::Content content = DialogPaymentModel::compute(&context);
        QVERIFY(!content.paid);
        QVERIFY(!content.withPoints);
        QCOMPARE(DialogPaymentModel::compute(nullptr).paid, false);
    }

    void paymentNameIsNotAFormat()
    {
        // A name with "%s" or "%1" in it is shown as it is, once.
        const AppContext context
            = paymentContext(QStringLiteral("Closed"), QStringLiteral("%s %1"), 3);
        // Filling the text by chained arg() calls would be the trap: once the name is inserted,
        // its own "%1" looks like a free placeholder and a later argument would replace it.
        QCOMPARE(DialogPaymentModel::compute(&context).message,
                 QStringLiteral("%s %1, вам начислено"));
    }

    // Out of 255, an alpha of 102 is 40% and 204 is 80%, so classic dims the screen behind the
    // dialog twice as strongly.
    void scrimPerVariant_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("alpha");
        QTest::newRow("basic") << "basic" << 102;
        QTest::newRow("classic") << "classic" << 204;
        QTest::newRow("modern") << "modern" << 102;
    }
    void scrimPerVariant()
    {
        QFETCH(QString, preset);
        QFETCH(int, alpha);
        setPreset(preset);
        DialogPaymentModel model;
        QCOMPARE(model.scrimColor().alpha(), alpha);
        // The alpha was compared above, and rgb() reports a colour as opaque, so this checks the
        // hue alone: black for basic and modern, the design's own dark colour for classic.
        if (preset != QLatin1String("classic"))
            QCOMPARE(model.scrimColor().rgb(), qRgb(0, 0, 0));
        else
            QCOMPARE(model.scrimColor().rgb(),
                     di<PlumeDesign>().color(QStringLiteral("superdark")).rgb());
    }

    // Outside data at its limits reaches the screen without freezing or breaking it.
    void panelsOnScreenWithBadInput()
    {
        AppTranslates::setUpperCaseSource([] { return true; });
        // Both texts are one unbroken word, 300 and 2000 letters long, so there is no space at
        // which a line could wrap.
        AppContext context = clientContext(QString(300, QChar(u'Ж')), 1500, true,
                                           QString(2000, QChar(u'ы')), 0, 0);
        context.order->client->imageUrl = QStringLiteral("http://127.0.0.1:1/none.png");
        Window window(QSize(1024, 768));
        // Set before the QML is loaded, so the first layout already uses the scale for this
        // window.
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        di<ServiceAppContext>().setContext(context);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QQuickItem *client = window.find("widgetClient");
        QVERIFY(client);
        // Retried while events are processed, because the panel may become visible some time after
        // the load returns.
        QTRY_VERIFY(client->isVisible());
        // 208 is the height for a panel with a bottom text, here the greeting; 2000 letters must
        // not stretch it.
        QCOMPARE(client->height(), 208.0);
        QQuickItem *name = window.find("clientName");
        QVERIFY(name);
        // One line, cut: the panel keeps its height and the name stays inside it.
        QVERIFY(name->height() < client->height());
        // The name's right edge is converted to the panel's coordinates, so the check holds
        // however deeply the name is nested.
        QVERIFY(name->mapToItem(client, QPointF(name->width(), 0)).x() <= client->width());

        // The anonymous panel with control characters and broken UTF-8 in every text.
        const QString garbage
            = QString::fromUtf8("Копите\x01\x02 5%\xff\xfe\x00 вместе", 30) + QChar(0);
        // The explicit length above keeps the NUL byte from ending the text early. It also cuts
        // inside a character: 21 bytes precede the last word, so 30 leaves four of its two-byte
        // letters and half of the fifth.
        AppContext anonym = orderContext(1);
        anonym.order->loyalty.anonymousGreetingText = garbage;
        // The 3000 nines form one run of digits, so besides the broken characters the panel gets a
        // single accented span far wider than a line.
        anonym.order->loyalty.anonymousLoyaltyText = garbage + QString(3000, QChar(u'9'));
        anonym.order->loyalty.anonymousQrData = garbage;
        di<ServiceAppContext>().setContext(anonym);
        // The same window switches from the client panel to this one. The lookup gives null until
        // the item exists, so it is retried before the pointer is used.
        QTRY_VERIFY(window.find("widgetAnonym"));
        QQuickItem *panel = window.find("widgetAnonym");
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->height(), 208.0);
        QQuickItem *qr = window.find("anonymQr");
        QVERIFY(qr);
        // Even this data has to give a code; an empty one would mean that encoding failed.
        QVERIFY(!qr->property("isEmpty").toBool());
        // Grabbing renders the scene, so the test goes through the actual drawing of these texts
        // and not just their layout.
        const QImage image = window.view()->grabWindow();
        QCOMPARE(image.size(), QSize(1024, 768));
    }

    // The invitation appearing on the home screen: its code is drawn, and no false "cannot
    // encode" error is logged (and shipped) on the way.
    void invitationLogsNoError()
    {
        Window window(QSize(1024, 768));
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        // Loaded before there is an order, so the panel appears in a running screen. That is the
        // moment at which a code item could briefly exist without its data.
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        AppContext anonym = orderContext(1);
        anonym.order->loyalty.anonymousGreetingText = QStringLiteral("Здравствуйте!");
        anonym.order->loyalty.anonymousLoyaltyText = QStringLiteral("Копите 5% с заказа");
        anonym.order->loyalty.anonymousQrData = QStringLiteral("https://example.org/join");
        di<ServiceAppContext>().setContext(anonym);
        QTRY_VERIFY(window.find("anonymQr"));
        // The item is looked up again on each try instead of being kept, since it may be replaced
        // while events are processed.
        QTRY_VERIFY(!window.find("anonymQr")->property("isEmpty").toBool());
        QVERIFY(window.find("anonymQr")->property("isQr").toBool());
        // A new text gives a new code, again without an error.
        anonym.order->loyalty.anonymousQrData = QStringLiteral("https://example.org/join?2");
        di<ServiceAppContext>().setContext(anonym);
        // Waits until the new text has reached the item; only then does the emptiness check below
        // refer to the second code.
        QTRY_COMPARE(window.find("anonymQr")->property("data").toString(),
                     QStringLiteral("https://example.org/join?2"));
        QVERIFY(!window.find("anonymQr")->property("isEmpty").toBool());
        // Read last, so an error logged while making either of the two codes is caught.
        QCOMPARE(errorLines(), QStringList());
    }

    // A text takes its designed style and shrinks only where its box is too small, never
    // breaking a word that can fit a line; at the floor it is cut to the lines that fit.
    void textFitShrinksBeforeItCuts_data()
    {
        // The column "shrinks" says whether the size falls below the designed one, and "fits"
        // whether the whole text is shown at the size found.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("designed");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<bool>("shrinks");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fits as designed")
            << QStringLiteral("Привет") << 20 << QSizeF(400, 100) << false << true;
        // Width is the limit here: 13 characters at 70 px would have to share 300 px, about 23 px
        // apiece.
        QTest::newRow("a word too wide")
            << QStringLiteral("ЗДРАВСТВУЙТЕ!") << 70 << QSizeF(300, 168) << true << true;
        // Height is the limit here: two lines at 40 px need more than the 60 px available, while
        // the width leaves room.
        QTest::newRow("too many lines")
            << QStringLiteral("РЕКОМЕНДУЕМ\nПОПРОБОВАТЬ") << 40 << QSizeF(400, 60) << true << true;
        // Twenty repeats of 46 characters make 920. The runs of letters join the word before them,
        // so some words are 45 letters long and the box is hopeless even at the smallest size.
        QTest::newRow("too long at the floor")
            << QString(40, QChar(u'ы')).append(QStringLiteral(" слово")).repeated(20) << 30
            << QSizeF(200, 60) << true << false;
    }
    void textFitShrinksBeforeItCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, designed);
        QFETCH(QSizeF, box);
        QFETCH(bool, shrinks);
        QFETCH(bool, fits);
        QFont font;
        font.setPixelSize(designed);
        // One text goes in, so index 0 of the fonts and line limits in the result belongs to it.
        const TextFit::Result result = TextFit::fit({ { text, font, 0, 0 } }, box);
        QCOMPARE(result.fits, fits);
        const int size = result.fonts.at(0).pixelSize();
        QCOMPARE(size < designed, shrinks);
        // The smaller of the two bounds applies: a style designed below the readable floor may
        // keep its size but must not shrink further.
        QVERIFY(size >= std::min<double>(designed, TextFit::kReadableFloor));
        // Half a pixel of tolerance, because line heights are fractional.
        QVERIFY(result.height <= box.height() + 0.5);
        if (fits) {
            QVERIFY(TextFit::wordsFit(text, result.fonts.at(0), box.width()));
            // When the text fits, the line limit equals the lines it needs, so the limit cuts
            // nothing.
            QCOMPARE(result.maxLines.at(0),
                     TextFit::lineCount(text, result.fonts.at(0), box.width()));
            // The largest that fits: a pixel more would not.
            if (shrinks) {
                // One pixel more must fail in width or in height. This proves the size is the
                // largest possible, not merely one that fits.
                QFont larger = result.fonts.at(0);
                larger.setPixelSize(size + 1);
                QVERIFY(!TextFit::wordsFit(text, larger, box.width())
                        || TextFit::height(text, larger, box.width()) > box.height() + 0.5);
            }
        } else {
            // At the floor the limit is lower than the number of lines the text needs, which is
            // what makes it end early.
            QVERIFY(result.maxLines.at(0)
                    < TextFit::lineCount(text, result.fonts.at(0), box.width()));
        }
    }

    // Classic's panels in both window sizes: every text whole inside its panel, no word broken,
    // the QR code inside the anonymous panel, the recommendations title on its two lines.
    // With `long` texts, a greeting and a loyalty text each far longer than the panel: at the
    // readable floor they show the lines that fit and end in an ellipsis, and the column is laid
    // out with the fitted heights, so no line is drawn past its box.
    void classicPanelsFitTheirTexts_data()
    {
        // Two sizes times two panels with ordinary texts, then three sizes with long texts for the
        // anonymous panel: seven rows in all.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("longTexts");
        for (const QSize size : { QSize(1024, 768), QSize(1920, 1080) })
            for (const char *panel : { "widgetAnonym", "widgetClient" })
                QTest::addRow("%s-%dx%d", panel, size.width(), size.height())
                    << size << QString::fromLatin1(panel) << false;
        for (const QSize size : { QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080) })
            QTest::addRow("widgetAnonym-%dx%d-long", size.width(), size.height())
                << size << QStringLiteral("widgetAnonym") << true;
    }
    void classicPanelsFitTheirTexts()
    {
        QFETCH(QSize, size);
        QFETCH(QString, panel);
        QFETCH(bool, longTexts);
        setPreset(QStringLiteral("classic"));
        AppTranslates::setUpperCaseSource([] { return true; });
        // The client case has two recommendations, no promotion and no greeting, the combination
        // that produces the two-line title checked at the end.
        AppContext context = panel == QLatin1String("widgetClient")
            ? clientContext(QStringLiteral("Анна"), 12500, true, QString(), 2, 0)
            : orderContext(1);
        // Repeats the seed with spaces until the length is reached, then cuts. For 90 and the
        // 28-character greeting, three copies give 86, a fourth makes 115, and the cut leaves 90.
        // Trimming removes a space left at the cut.
        const auto repeated = [](int length, const QString &seed) {
            QString text;
            while (text.size() < length)
                text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + seed;
            return text.left(length).trimmed();
        };
        if (panel == QLatin1String("widgetAnonym")) {
            Loyalty &loyalty = context.order->loyalty;
            loyalty.anonymousGreetingText = longTexts
                ? repeated(90, QStringLiteral("Здравствуйте, дорогой гость!"))
                : QStringLiteral("Здравствуйте!");
            loyalty.anonymousLoyaltyText = longTexts
                ? repeated(260, QStringLiteral("Копите 5% с каждого заказа и платите до 30%"))
                : QStringLiteral("Копите 5% с каждого заказа");
            loyalty.anonymousQrData = QStringLiteral("https://loyalty.example.org/join?r=17");
        }
        di<ServiceAppContext>().setContext(context);
        Window window(size);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(size), 1);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QQuickItem *box = window.find(panel);
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible() && box->height() > 0);
        // The spy exists before the update is requested, so the frame cannot be missed. Waiting
        // for it ensures that the image and the item geometry come from a finished layout.
        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        LayoutInspector inspector;
        QStringList findings;
        // Contrast findings are left out because the colours have their own test above. Cut texts
        // are accepted in the long rows alone, where an ellipsis is the expected result.
        for (const LayoutInspector::Finding &finding : inspector.inspect(box, image))
            if (finding.kind != LayoutInspector::Kind::Contrast
                && !(longTexts && finding.kind == LayoutInspector::Kind::Cut))
                findings << finding.toString();
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1String("; "))));
        // Guards against passing on nothing: had the inspector found no texts, there would be no
        // findings and the loops below would check nothing.
        QVERIFY(inspector.texts().size() >= 2);
        // Each text's item is as high as the lines it draws.
        for (const LayoutInspector::Text &text : inspector.texts())
            QVERIFY2(text.box.height() <= text.item->height() + LayoutInspector::kSlack,
                     qPrintable(QStringLiteral("%1: %2 px of lines in %3 px")
                                    .arg(text.text.left(20))
                                    .arg(text.box.height())
                                    .arg(text.item->height())));
        // Scene coordinates, so that the panel can be compared with text and code boxes nested at
        // any depth inside it.
        const QRectF panelBox = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        // One pixel of slack on each side allows for rounding of the text boxes.
        for (const LayoutInspector::Text &text : inspector.texts())
            QVERIFY2(panelBox.adjusted(-1, -1, 1, 1).contains(text.box), qPrintable(text.text));
        if (panel == QLatin1String("widgetAnonym")) {
            QQuickItem *qr = window.find("anonymQr");
            QVERIFY(qr);
            // Unlike the texts, the code gets no slack: it must lie entirely within the panel.
            const QRectF qrBox = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height()));
            QVERIFY2(panelBox.contains(qrBox),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(qrBox.x())
                                    .arg(qrBox.y())
                                    .arg(qrBox.width())
                                    .arg(qrBox.height())));
        } else {
            QQuickItem *bottom = window.find("clientBottomText");
            QVERIFY(bottom);
            QCOMPARE(bottom->property("text").toString(),
                     QStringLiteral("РЕКОМЕНДУЕМ\nПОПРОБОВАТЬ"));
            // The title contains one line break, so exactly two lines mean that neither word was
            // wrapped again.
            QCOMPARE(bottom->property("lineCount").toInt(), 2);
            QVERIFY(!bottom->property("truncated").toBool());
        }
    }

    // A loyalty text longer than its lines shows its first lines, the last one ending in an
    // ellipsis; nothing of it vanishes.
    void longLoyaltyTextShowsItsFirstLines()
    {
        Window window(QSize(400, 300));
        // The text item sits at the window's top left corner and is 300 px wide, so image pixels
        // can be read below without converting coordinates.
        QQuickItem *root = window.load(
            "import QtQuick\nimport GuestScreen.Home\n"
            "Rectangle { color: 'white'\n"
            "  WidgetSpansText { objectName: 'spans'; width: 300; height: implicitHeight\n"
            "    font.pixelSize: 20; color: 'black'; accentColor: 'red'; maximumLines: 3\n"
            "    spans: [{ text: 'Копите баллы с каждого заказа и платите ими ', accent: false },\n"
            "            { text: '30', accent: true },\n"
            "            { text: ' процентов счёта: приглашайте друзей, копите вместе, получайте"
            " подарки ко дню рождения и скидки на любимые блюда каждый день', accent: false }]"
            " } }\n");
        QVERIFY(root);
        QQuickItem *spans = window.find("spans");
        QVERIFY(spans);
        // The limit of three lines is reached and, with the check below, the text is known to be
        // longer than that.
        QCOMPARE(spans->property("lineCount").toInt(), 3);
        QVERIFY(spans->property("truncated").toBool());
        // The height follows the implicit height and may settle late. Three lines at 20 px exceed
        // 40, so this waits for the full height before measuring strips.
        QTRY_VERIFY(spans->height() > 40);
        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        // Ink on each of the three lines, none below them.
        const double line = spans->height() / 3;
        // Four strips for three lines: the fourth lies just below the item and must be blank,
        // which catches a line drawn past the box.
        for (int i = 0; i < 4; ++i) {
            // Counts pixels darker than mid grey. The accent counts as well: pure red has a qGray
            // value of 87, so a line is not missed for being red.
            int dark = 0;
            for (int y = int(i * line); y < int((i + 1) * line) && y < image.height(); ++y)
                for (int x = 0; x < 300; ++x)
                    dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            // More than 50 dark pixels show real text rather than a stray mark; below the last
            // line not a single one is allowed.
            QVERIFY2(i < 3 ? dark > 50 : dark == 0, qPrintable(QString::number(i)));
        }
    }

    void paymentDialogOnScreen()
    {
        AppTranslates::setUpperCaseSource([] { return false; });
        Window window(QSize(1024, 768));
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        // The screen is already running when the payment starts, so the dialog has to appear in
        // response to the new context.
        di<ServiceAppContext>().setContext(paymentContext(
            QStringLiteral("New"), QStringLiteral("Анна"), 2, QStringLiteral("OrderPayScreen")));
        QTRY_VERIFY(window.find("dialogPayment"));
        QVERIFY(window.find("paymentProgress")->isVisible());
        // The progress and done parts both exist from the start and trade visibility, so the
        // lookup succeeds even for the hidden one.
        QVERIFY(!window.find("paymentDone")->isVisible());
        // The two points are already in the order but stay hidden until it is paid.
        QVERIFY(!window.find("paymentPoints")->isVisible());

        // The status becomes "Closed" and the payment screen name is gone, yet the dialog has to
        // stay and show the result.
        di<ServiceAppContext>().setContext(
            paymentContext(QStringLiteral("Closed"), QStringLiteral("Анна"), 2));
        QTRY_VERIFY(window.find("paymentDone")->isVisible());
        QCOMPARE(window.find("paymentTitle")->property("text").toString(),
                 QStringLiteral("Заказ оплачен"));
        QCOMPARE(window.find("paymentPointsValue")->property("text").toString(),
                 QStringLiteral("+2"));
        QVERIFY(window.find("paymentPoints")->isVisible());
        QTRY_COMPARE(window.find("paymentGapTitle")->height(), 18.0); // after the layout pass
        QTRY_COMPARE(window.find("paymentGapMessage")->height(), 26.0); // after the layout pass
        // The centre check below uses 512, half of the 1024 px window width.
        QQuickItem *card = window.find("paymentCard");
        QVERIFY(card->width() >= 350.0);
        // Centred over both panels.
        QVERIFY(qAbs(card->mapToScene(QPointF(card->width() / 2, 0)).x() - 512.0) <= 1.0);

        // The terminal moves on: the dialog goes.
        di<ServiceAppContext>().setContext(orderContext(1));
        // Waits until the dialog item no longer exists, which is stricter than its being hidden.
        QTRY_VERIFY(!window.find("dialogPayment"));
    }
};

// Supplies the program's entry point for this class. The moc output is included after it because
// the class is defined in a source file, and the generated code needs the full definition above.
GS_TEST_MAIN(TestGuestPanels)
#include "tst_GuestPanels.moc"
