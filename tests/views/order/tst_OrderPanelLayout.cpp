/*
 * Puts an order context into the shared services, loads the home screen in a window, then finds
 * items by object name and compares their geometry, fonts and colours with figures worked out from
 * the design. Preset and context are set before the load, and the lookup helpers work only after
 * it, because they read the window it created. Data-driven slots repeat one check across presets,
 * window sizes or text lengths. Other slots use signal spies to count rebuilds and resets, or
 * search the captured log.
 */
#include "ContrastRatio.h"
#include "DesignSwitches.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "HomeViewModel.h"
#include "OrderViewModel.h"
#include "TestMain.h"
#include "WidgetOrderItemPriceWidthController.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <cmath>

using namespace HomeTestEnv;

namespace {

// The design's own text style of the active variant, unscaled.
TextStyle designStyle(const QString &key)
{
    // Just one of the three lambdas applies, chosen by the active design, so call this after
    // setPreset. The same key gives different sizes under different presets.
    return configSwitch([&](const DesignConfigBasic &b) { return b.styleOf(key); },
                        [&](const DesignConfigClassic &c) { return c.styleOf(key); },
                        [&](const DesignConfigModern &m) { return m.styleOf(key); });
}

QRectF sceneRect(const QQuickItem *item)
{
    // Scene coordinates let items with different parents be compared directly, such as a price box
    // and a name. The item must not be null.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// An order that shows every kind of text: a name with and one without a quantity, modifiers
// with a price above 0 and of 0, loyalty tiles, discount and points.
AppContext filledContext()
{
    AppContext context = orderContext(0, QStringLiteral("17"));
    // Quantity 1 gives the row that shows no quantity, and 2 gives the row that does. The
    // bracketed part of the second name is not in the text the row shows: the tests look it up as
    // "Пицца Маргарита".
    context.order->orderItems << line(product(QStringLiteral("Лимонад"), "1", "360"))
                              << line(product(QStringLiteral("Пицца Маргарита [30 см]"), "2",
                                              "1380"),
                                      { modifier(QStringLiteral("Двойной сыр"), "1", "120"),
                                        modifier(QStringLiteral("Без лука"), "1", "0") });
    return context;
}
} // namespace

// The order panel drawn at real window sizes, checked from its item tree: text sizes and line
// heights follow the display scale, the gaps of the layout, names that wrap in full, one
// rebuild per cause, and every text readable on what it stands on.
class TestOrderPanelLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> m_window;

    // The home screen as the program shows it: the window is attached to the display scale
    // after the screen (and the design's fonts) exist.
    QQuickItem *loadHome(QSize size)
    {
        m_window = std::make_unique<Window>(size);
        QQuickItem *root
            = m_window->load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n");
        // A failed load returns null and skips the attach, so callers test the result before they
        // look anything up.
        if (root)
            di<ServiceDisplayScale>().attach(m_window->view());
        return root;
    }

    // Needs a loaded home screen that is showing the order panel, since the lookup result is used
    // without a null check. It returns a plain QObject, so callers reach its members through
    // properties and string-based signals.
    QObject *orderModel() const
    {
        return m_window->find(QStringLiteral("widgetOrder"))
            ->property("viewModel")
            .value<QObject *>();
    }

    // The product row whose name reads `name`.
    QQuickItem *productRow(const QString &name) const
    {
        for (QQuickItem *row : m_window->findAll(QStringLiteral("orderProductRow"))) {
            auto *text = row->findChild<QQuickItem *>(QStringLiteral("orderProductName"));
            // The match is exact and on the displayed text, not on the product's name in the
            // context. Hidden rows are passed over, and no match gives null.
            if (row->isVisible() && text && text->property("text").toString() == name)
                return row;
        }
        return nullptr;
    }

    // Passes null through, so a missing parent gives a null child. sceneRect and pixelSize don't
    // accept null, so the parent has to be verified before the result goes there.
    static QQuickItem *child(QQuickItem *item, const QString &name)
    {
        return item ? item->findChild<QQuickItem *>(name) : nullptr;
    }

    // Qt reports -1 here for a font sized in points, so a text that lost its pixel size fails the
    // comparison.
    static int pixelSize(QQuickItem *text)
    {
        return text->property("font").value<QFont>().pixelSize();
    }

private slots:
    void init()
    {
        HomeTestEnv::setUp();
        // Fixes the upper-case switch to false for each test, because productRow compares names
        // letter by letter.
        AppTranslates::setUpperCaseSource([] { return false; });
    }
    void cleanup()
    {
        // The window goes first, so that its items are destroyed before the test environment is
        // torn down. Qt Test also runs this after a failed check, so no window is carried into the
        // next test.
        m_window.reset();
        HomeTestEnv::tearDown();
    }

    void textAndGapsFollowTheScale_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("sw");
        QTest::addColumn<double>("sh");
        // In these rows the font factor equals the smaller of the two box factors: 1920/1024 =
        // 1.875 and 1080/768 = 1.40625 give 1.40625, and the wide 1366x768 window keeps its fonts
        // at 1.0.
        QTest::addColumn<double>("sf");
        for (const char *preset : { "basic", "modern" }) {
            QTest::addRow("%s 1024x768", preset)
                << QString::fromLatin1(preset) << QSize(1024, 768) << 1.0 << 1.0 << 1.0;
            QTest::addRow("%s 1366x768", preset)
                << QString::fromLatin1(preset) << QSize(1366, 768) << 1366.0 / 1024 << 1.0 << 1.0;
            QTest::addRow("%s 1920x1080", preset)
                << QString::fromLatin1(preset) << QSize(1920, 1080) << 1.875 << 1.40625 << 1.40625;
        }
    }
    void textAndGapsFollowTheScale()
    {
        QFETCH(QString, preset);
        QFETCH(QSize, size);
        QFETCH(double, sw);
        QFETCH(double, sh);
        QFETCH(double, sf);
        setPreset(preset);
        AppContext context = filledContext();
        // Turning loyalty off hides its block, which the 40-unit gap check further down depends
        // on.
        context.order->loyalty.loyaltyEnabled = false;
        di<ServiceAppContext>().setContext(context);
        QVERIFY(loadHome(size));
        // Retries while events run, until both products have their rows; the lookups below would
        // otherwise find nothing.
        QTRY_COMPARE(m_window->findAll(QStringLiteral("orderItem")).size(), 2);

        const TextStyle small2 = designStyle(QStringLiteral("small_2"));
        const TextStyle small = designStyle(QStringLiteral("small"));
        const TextStyle medium = designStyle(QStringLiteral("medium"));
        // Pixel sizes are whole numbers, so the scaled size is rounded: 24 at 1.40625 is 33.75 and
        // becomes 34.
        const auto sizeOf = [sf](const TextStyle &style) {
            return int(std::lround(*style.fontSize * sf));
        };
        // Unlike the pixel size, the line height is not rounded: it comes from the exact scaled
        // size, 33.75 in the same example, times the style's height factor.
        const auto lineOf = [sf](const TextStyle &style) {
            return *style.fontSize * sf * *style.height;
        };

        // Sizes of chosen texts: the style's size times the font factor.
        QQuickItem *plain = productRow(QStringLiteral("Лимонад"));
        QQuickItem *counted = productRow(QStringLiteral("Пицца Маргарита"));
        // productRow returns null when no row matches, and the geometry helpers below would
        // dereference it.
        QVERIFY(plain && counted);
        QQuickItem *plainName = child(plain, QStringLiteral("orderProductName"));
        QCOMPARE(pixelSize(plainName), sizeOf(small2));
        QCOMPARE(pixelSize(m_window->find(QStringLiteral("orderTitle"))), sizeOf(medium));
        QCOMPARE(pixelSize(m_window->find(QStringLiteral("orderSummaryTotal"))), sizeOf(medium));
        QQuickItem *modifierName = m_window->find(QStringLiteral("orderModifierName"));
        QCOMPARE(pixelSize(modifierName), sizeOf(small));
        // Line heights of the styles: one line is the size times the style's height.
        QVERIFY(qAbs(plainName->height() - lineOf(small2)) < 0.01);
        QVERIFY(qAbs(modifierName->height() - lineOf(small)) < 0.01);

        // Name to price: 10, the quantity, 10; with no quantity shown both gaps stay.
        const QRectF plainNameRect = sceneRect(plainName);
        const QRectF plainPrice = sceneRect(child(plain, QStringLiteral("orderPriceBox")));
        // With no quantity the two 10-unit gaps meet, giving 20 units scaled by width: 37.5 pixels
        // at 1920.
        QVERIFY2(qAbs(plainPrice.left() - plainNameRect.right() - 20 * sw) < 0.01,
                 qPrintable(QString::number(plainPrice.left() - plainNameRect.right())));
        const QRectF countedName = sceneRect(child(counted, QStringLiteral("orderProductName")));
        const QRectF quantity = sceneRect(child(counted, QStringLiteral("orderProductQuantity")));
        const QRectF countedPrice = sceneRect(child(counted, QStringLiteral("orderPriceBox")));
        // Without this check, an empty quantity item could satisfy both gap comparisons that
        // follow.
        QVERIFY(quantity.width() > 0);
        QVERIFY(qAbs(quantity.left() - countedName.right() - 10 * sw) < 0.01);
        QVERIFY(qAbs(countedPrice.left() - quantity.right() - 10 * sw) < 0.01);

        // The modifier header's divider starts 30 after the header.
        const QRectF header = sceneRect(m_window->find(QStringLiteral("orderModifiersTitle")));
        const QRectF headerDivider
            = sceneRect(m_window->find(QStringLiteral("orderModifiersDivider")));
        QVERIFY(qAbs(headerDivider.left() - header.right() - 30 * sw) < 0.01);

        // The body: 20 below the title bar and above the window's bottom, height-scaled.
        const QRectF titleBar = sceneRect(m_window->find(QStringLiteral("orderTitleBar")));
        const QRectF list = sceneRect(m_window->find(QStringLiteral("orderList")));
        const QRectF summary = sceneRect(m_window->find(QStringLiteral("widgetOrderSummary")));
        // Vertical gaps use the height factor, so 20 units become 28.125 pixels at 1080, while
        // horizontal ones use the width factor.
        QVERIFY(qAbs(list.top() - titleBar.bottom() - 20 * sh) < 0.01);
        QVERIFY(qAbs(size.height() - summary.bottom() - 20 * sh) < 0.01);
        // A hidden loyalty block keeps both its gaps: 20, nothing, 20.
        QVERIFY(!m_window->find(QStringLiteral("orderLoyaltyBlock"))->isVisible());
        // At 1920x1080 the two gaps together are 40 * 1.40625 = 56.25 pixels.
        QVERIFY2(qAbs(summary.top() - list.bottom() - 40 * sh) < 0.01,
                 qPrintable(QString::number(summary.top() - list.bottom())));

        // The total ends where the other amounts end, inside the right margin.
        const QRectF sum = sceneRect(m_window->find(QStringLiteral("orderSummarySum")));
        const QRectF total = sceneRect(m_window->find(QStringLiteral("orderSummaryTotal")));
        QVERIFY2(qAbs(total.right() - sum.right()) < 0.01,
                 qPrintable(QStringLiteral("%1 vs %2").arg(total.right()).arg(sum.right())));
        // The amounts end 5 width-scaled units inside the summary's right edge, 9.375 pixels at
        // 1920.
        QVERIFY(qAbs(summary.right() - 5 * sw - sum.right()) < 0.01);
    }

    // A later change of the window size reaches the texts as it reaches the boxes.
    void textsFollowAChangeOfTheWindowSize()
    {
        setPreset(QStringLiteral("classic"));
        di<ServiceAppContext>().setContext(filledContext());
        QVERIFY(loadHome(QSize(1024, 768)));
        QQuickItem *title = m_window->find(QStringLiteral("orderTitle"));
        const int before = pixelSize(title);
        QCOMPARE(before, int(std::lround(*designStyle(QStringLiteral("medium")).fontSize)));
        // Twice 1024x768 in both directions, so the font factor goes from 1 to 2. The resize
        // reaches the items through events, hence the retry on the next line.
        m_window->view()->resize(QSize(2048, 1536));
        QTRY_COMPARE(pixelSize(title), 2 * before);
        // 80 design units at factor 2. This is checked without a retry, so the box must have
        // followed by the time the text has.
        QCOMPARE(m_window->find(QStringLiteral("orderTitleBar"))->height(), 160.0);
    }

    void shownLoyaltyBlockStandsBetweenTwoGaps()
    {
        di<ServiceAppContext>().setContext(filledContext());
        QVERIFY(loadHome(QSize(1920, 1080)));
        const QRectF list = sceneRect(m_window->find(QStringLiteral("orderList")));
        const QRectF block = sceneRect(m_window->find(QStringLiteral("orderLoyaltyBlock")));
        const QRectF summary = sceneRect(m_window->find(QStringLiteral("widgetOrderSummary")));
        QVERIFY(qAbs(block.top() - list.bottom() - 20 * 1.40625) < 0.01);
        QVERIFY(qAbs(summary.top() - block.bottom() - 20 * 1.40625) < 0.01);
        // 90 design units scaled by height: 126.5625 pixels.
        QVERIFY(qAbs(block.height() - 90 * 1.40625) < 0.01);
    }

    // Names wrap in full; only a text over 200 characters ends in an ellipsis, after 4 lines.
    void namesWrapInFull_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        // 200 is the greatest length still shown in full, so this row guards the limit itself, and
        // 600 lies well beyond it.
        QTest::newRow("long") << 200 << false;
        QTest::newRow("absurd") << 600 << true;
    }
    void namesWrapInFull()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        QString name;
        while (name.size() < length)
            name += QStringLiteral("Суп дня ");
        // The repeated text is 8 characters, so 25 repeats give exactly 200 and end in a space.
        // Swapping the last character for X keeps the length and makes the name end in a visible
        // letter.
        name = name.left(length - 1) + QLatin1Char('X');
        AppContext context = orderContext(0);
        context.order->orderItems << line(product(name, "1", "100"), { modifier(name, "1", "10") });
        di<ServiceAppContext>().setContext(context);
        QVERIFY(loadHome(QSize(1024, 768)));
        QQuickItem *productName = nullptr;
        // The assignment sits inside the macro so that each retry looks the item up again; the
        // extra parentheses mark it as intended.
        QTRY_VERIFY((productName = m_window->find(QStringLiteral("orderProductName"))));
        QQuickItem *modifierName = m_window->find(QStringLiteral("orderModifierName"));
        for (QQuickItem *text : { productName, modifierName }) {
            QCOMPARE(text->property("truncated").toBool(), cut);
            const int lines = text->property("lineCount").toInt();
            if (cut)
                QCOMPARE(lines, OrderLineComposer::kLongTextLines);
            else
                QVERIFY2(lines > 3, qPrintable(QString::number(lines))); // every line shown
            // Every line, the last one too, is one line height of the style.
            const double line = text->property("lineHeight").toDouble();
            // A last line of a different height would break this product, for example 4 lines that
            // don't add up to 4 times the line height.
            QVERIFY2(qAbs(text->height() - lines * line) < 0.01,
                     qPrintable(QStringLiteral("%1 for %2 lines").arg(text->height()).arg(lines)));
        }
    }

    void doubleTapRebuildsTheOrderOnce()
    {
        di<ServiceAppContext>().setContext(filledContext());
        QQuickItem *root = loadHome(QSize(1024, 768));
        QVERIFY(root);
        auto *home = root->findChild<HomeViewModel *>();
        QVERIFY(home);
        // The spy is created after loading, so rebuilds made while the screen came up are not
        // counted. The string form of the signal is needed because orderModel returns a plain
        // QObject.
        QSignalSpy rebuilt(orderModel(), SIGNAL(rebuilt()));
        home->onDoubleTap();
        QCOMPARE(rebuilt.count(), 1);
        // The first double tap shows the service buttons and the second hides them, each at the
        // cost of a single rebuild.
        QVERIFY(m_window->find(QStringLiteral("orderServiceButtons"))->isVisible());
        home->onDoubleTap();
        QCOMPARE(rebuilt.count(), 2);
        QVERIFY(!m_window->find(QStringLiteral("orderServiceButtons"))->isVisible());
    }

    void designSwitchResetsThePriceColumnOnce()
    {
        di<ServiceAppContext>().setContext(filledContext());
        QVERIFY(loadHome(QSize(1024, 768)));
        auto *controller = orderModel()
                               ->property("priceController")
                               .value<WidgetOrderItemPriceWidthController *>();
        // Waits for the first price column to be complete before spying, so that only resets
        // caused by the design switch are counted.
        QTRY_VERIFY(controller->isComplete());
        QSignalSpy resets(controller, &WidgetOrderItemPriceWidthController::generationChanged);
        di<ServicePlumeDesign>().setDesignConfigType(QStringLiteral("classic"));
        QTRY_VERIFY(controller->isComplete());
        // The rebuilt design was announced twice (signal and event): the queued one is gone.
        QCoreApplication::processEvents();
        // A second pass gives work queued during the first one its turn, so a late extra reset
        // would show up in the count below.
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
    }

    void screenParamsOnlyWithAWindow()
    {
        di<ServiceAppContext>().setContext(filledContext());
        {
            // The inner scope destroys this model before the real screen is loaded, and the log is
            // searched in between, while no window has been created by this test.
            HomeViewModel windowless;
            windowless.rebuild();
        }
        for (const QString &message : logMessages())
            QVERIFY2(!message.contains(QStringLiteral("ScreenParams")), qPrintable(message));
        QVERIFY(loadHome(QSize(1366, 768)));
        bool logged = false;
        for (const QString &message : logMessages()) {
            QVERIFY2(!message.contains(QStringLiteral("width[0.0] height[0.0]")),
                     qPrintable(message));
            // The result is accumulated instead of leaving the loop at the first match, so the
            // zero-size check above still covers the remaining messages.
            logged = logged
                || message.contains(
                    QStringLiteral("ScreenParams isWideScreen[true] width[1366.0] height[768.0]"));
        }
        QVERIFY(logged);
    }

    // Every text of the panel and its summary reads at 3:1 at least on what it stands on (its
    // nearest painted ancestor, or the screen's background), with figures above 0 and of 0.
    void everyTextReads_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("zeros");
        // Three presets, two themes and two sets of figures make 12 rows.
        for (const char *preset : { "basic", "classic", "modern" })
            for (const char *theme : { "light", "dark" })
                for (const bool zeros : { false, true })
                    QTest::addRow("%s %s %s", preset, theme, zeros ? "zeros" : "figures")
                        << QString::fromLatin1(preset) << QString::fromLatin1(theme) << zeros;
    }
    void everyTextReads()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(bool, zeros);
        setPreset(preset, theme);
        AppContext context = filledContext();
        if (zeros) {
            // Discount and points go to zero while the products stay, so the panel keeps its rows
            // and only the summary and loyalty figures change.
            context.order->discountAmount = Decimal(0);
            context.order->loyalty.orderPointsSpent = 0;
            context.order->loyalty.promotionsApplied = 0;
            context.order->loyalty.orderPointsEarned = 0;
        }
        di<ServiceAppContext>().setContext(context);
        QQuickItem *root = loadHome(QSize(1024, 768));
        QVERIFY(root);
        QTRY_COMPARE(m_window->findAll(QStringLiteral("orderItem")).size(), 2);
        const QColor screenBackground = root->property("backgroundColor").value<QColor>();
        // This colour is the fallback background below, and a contrast ratio needs an opaque one.
        QVERIFY(screenBackground.alpha() == 255);

        QList<QQuickItem *> pending { m_window->find(QStringLiteral("widgetOrder")) };
        int checked = 0;
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            // Children are queued before the item itself is filtered, so texts nested in
            // containers are still reached. A child of a hidden item reports itself as not visible
            // and is skipped in its turn.
            pending += item->childItems();
            // The check by class name also accepts types derived from QQuickText and needs no
            // private Qt header.
            if (!item->inherits("QQuickText") || !item->isVisible()
                || item->property("text").toString().isEmpty())
                continue;
            QColor background = screenBackground;
            // Climbs from the parent and stops at the first fully opaque rectangle. Translucent
            // ones are passed over, so the text is measured against the solid colour further up,
            // or the screen's own.
            for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
                if (up->inherits("QQuickRectangle")
                    && up->property("color").value<QColor>().alpha() == 255) {
                    background = up->property("color").value<QColor>();
                    break;
                }
            }
            const QColor color = item->property("color").value<QColor>();
            // Exactly 3.0 passes. A failure reports the item's name, its text and both colours,
            // enough to find it in the design.
            QVERIFY2(contrastRatio(color, background) >= 3.0,
                     qPrintable(QStringLiteral("%1 \"%2\": %3 on %4")
                                    .arg(item->objectName(), item->property("text").toString(),
                                         color.name(), background.name())));
            ++checked;
        }
        // Guards against a walk that finds few or no texts, which would otherwise pass without
        // having compared anything.
        QVERIFY(checked > 20);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
GS_TEST_MAIN(TestOrderPanelLayout)
#include "tst_OrderPanelLayout.moc"
