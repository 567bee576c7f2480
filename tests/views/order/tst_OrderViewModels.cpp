/*
 * Drives the order panel's logic as plain objects and compares the resulting texts, flags, colours
 * and signals with expected ones. Static helpers and small models are called directly with
 * hand-made order lines, while the order view model is fed through the shared application context.
 * There a context is set first, then build() or rebuild() takes it up, and the results are read
 * from the view model, its line model, its summary and its price controller. A function ending in
 * _data fills a table, and Qt Test runs the function of the same name once per row. The service
 * registry and the upper-case source are shared between tests, so they are set up again around
 * each run.
 */
#include "AnimatedCounterModel.h"
#include "AppSettings.h"
#include "ConnectResponse.h"
#include "ContrastRatio.h"
#include "HomeTestEnv.h"
#include "LayoutInspector.h"
#include "OrderLineComposer.h"
#include "OrderLinesModel.h"
#include "OrderLook.h"
#include "OrderSummaryModel.h"
#include "OrderViewModel.h"
#include "PlumeDesign.h"
#include "RootPayload.h"
#include "SecretStore.h"
#include "ServicePayloads.h"
#include "ServiceTerminals.h"
#include "TestFixtures.h"
#include "TestMain.h"
#include "WidgetOrderItemPriceWidthController.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace HomeTestEnv;

// The decisions of the order panel, without drawing: line composition, the shared price
// column, the model's row updates, the summary figures, the loyalty tiles, the counters and
// the colours by variant.
class TestOrderViewModels : public QObject
{
    Q_OBJECT

    void setContext(const AppContext &context) { di<ServiceAppContext>().setContext(context); }

    // Holds the settings file and the secrets path of settingsActionWithAPin. It lives as long as
    // the test object, so the rows of that test share one directory and rewrite the same file in
    // it; QTemporaryDir deletes it at the end.
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this before every test function and before every data row, not once for the
    // class, so a row starts without the context or services of the row before.
    void init()
    {
        HomeTestEnv::setUp();
        // productName and title install their own source. Without this reset an upper-case row
        // would leak into later tests that expect "Заказ" and not "ЗАКАЗ".
        AppTranslates::setUpperCaseSource([] { return false; });
    }
    // Runs after a row even when it failed or returned early, which is why the tests below can
    // simply return without undoing their context or registrations.
    void cleanup() { HomeTestEnv::tearDown(); }

    // A quantity of exactly one gives an empty text, judged by value and not by spelling, so
    // "1.000" is hidden like "1". Whole numbers show no decimals, a fraction is padded to at least
    // two (0.5 becomes "0.50"), and longer fractions keep their digits. Zero is shown, since it is
    // not one.
    void productQuantity_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one hidden") << "1"
                                    << "";
        QTest::newRow("one with zeros hidden") << "1.000"
                                               << "";
        QTest::newRow("two") << "2"
                             << "2";
        QTest::newRow("half") << "0.5"
                              << "0.50";
        QTest::newRow("quarter") << "1.25"
                                 << "1.25";
        QTest::newRow("six decimals") << "0.123456"
                                      << "0.123456";
        QTest::newRow("zero") << "0"
                              << "0";
    }
    void productQuantity()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, shown);
        // The text goes through Decimal and not double, so 0.123456 is compared digit for digit
        // without binary rounding.
        QCOMPARE(OrderLineComposer::quantityText(Decimal::parseOrThrow(quantity)), shown);
    }

    // A closed bracket is removed together with the blanks on both sides of it, so a bracket in
    // mid-name joins its neighbours: "Суп [острый] дня" becomes "Супдня". Several brackets go in
    // one pass, and an opening bracket without its closing one stays as ordinary text.
    void productName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bracket at end") << "Пицца [30 см]" << false << "Пицца";
        QTest::newRow("bracket upper") << "Пицца [30 см]" << true << "ПИЦЦА";
        QTest::newRow("blanks around removed") << "Суп [острый] дня" << false << "Супдня";
        QTest::newRow("two brackets") << "[new] Чай [0.5]" << false << "Чай";
        QTest::newRow("unclosed bracket kept") << "Чай [большой" << false << "Чай [большой";
        QTest::newRow("trimmed") << "  Кофе  " << false << "Кофе";
        QTest::newRow("empty") << "" << false << "";
    }
    void productName()
    {
        QFETCH(QString, name);
        QFETCH(bool, upper);
        QFETCH(QString, shown);
        // The lambda copies the flag because the source is stored and asked later, from inside
        // productName(). The setting stays in force until the next init().
        AppTranslates::setUpperCaseSource([upper] { return upper; });
        QCOMPARE(OrderLineComposer::productName(name), shown);
    }

    // Whether a price is shown depends on the quantity, not on the amount: quantity 1 at price 0
    // shows "0", while quantity 0 at price 50 shows neither quantity nor price. A modifier also
    // shows a quantity of one, which a product hides.
    void modifierRows_data()
    {
        // The modifier's unit price; its cost is quantity × price, and the cost is shown.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<bool>("hasPrice");
        QTest::addColumn<QString>("shownQuantity");
        QTest::addColumn<QString>("price");
        QTest::newRow("paid extra") << "1"
                                    << "50" << true << "1"
                                    << "+ 50";
        QTest::newRow("two at 25 show their cost") << "2"
                                                   << "25" << true << "2"
                                                   << "+ 50";
        QTest::newRow("free") << "1"
                              << "0" << true << "1"
                              << "0";
        QTest::newRow("quantity zero: name only") << "0"
                                                  << "50" << false << ""
                                                  << "";
        // 2 × -5 = -10. The plus belongs to costs above zero; the free row above has none either.
        QTest::newRow("negative cost has no plus") << "2"
                                                   << "-5" << true << "2"
                                                   << "-10";
        // 1.5 × 833.8 = 1250.7, which is padded to two decimals and grouped by a blank. The
        // quantity follows the same two-decimal rule and shows "1.50".
        QTest::newRow("grouped cost") << "1.5"
                                      << "833.8" << true << "1.50"
                                      << "+ 1 250.70";
    }
    void modifierRows()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, unitPrice);
        QFETCH(bool, hasPrice);
        QFETCH(QString, shownQuantity);
        QFETCH(QString, price);
        // The byte arrays made by toLatin1() are temporaries that live until the end of this whole
        // statement, so their constData() pointers are valid during the call. Moving them out into
        // pointer variables would leave those dangling.
        const OrderModifierRow row = OrderLineComposer::modifierRow(
            modifier(QStringLiteral("Соус"), quantity.toLatin1().constData(),
                     unitPrice.toLatin1().constData()),
            {});
        QCOMPARE(row.name, QStringLiteral("Соус"));
        QCOMPARE(row.hasPrice, hasPrice);
        QCOMPARE(row.quantity, shownQuantity);
        QCOMPARE(row.price, price);
        // The currency text carries its own leading blank and is empty when there is no price, so
        // a row with a name alone has no stray sign behind it.
        QCOMPARE(row.currency, hasPrice ? QStringLiteral(" ₽") : QString());
    }

    // In a line without a secondary product the modifiers of the line and those of its primary
    // product end up in one list, the line's own in front, and the product itself is shown with
    // its price in first.
    void plainLineJoinsPrimaryModifiers()
    {
        const OrderLine line = OrderLineComposer::compose(
            HomeTestEnv::line(product(QStringLiteral("Бургер"), "2", "625",
                                      { modifier(QStringLiteral("Сыр"), "1", "40") }),
                              { modifier(QStringLiteral("Соус"), "1", "0") }),
            true, false);
        QVERIFY(!line.compound);
        QVERIFY(!line.first.onlyName);
        QCOMPARE(line.first.price, QStringLiteral("1 250")); // the cost of two at 625
        QCOMPARE(line.modifiers.size(), 2);
        QCOMPARE(line.modifiers.at(0).name, QStringLiteral("Соус")); // the line's own first
        QCOMPARE(line.modifiers.at(1).name, QStringLiteral("Сыр"));
        // The gap below a line that is not the last; compoundLine() expects 12 for its line and
        // emptySecondaryIsAPlainLine() 0 for a last one.
        QCOMPARE(line.closingGap, 17);
        // One box for the product's own price and one for each of the two modifiers, the free one
        // included, because its "0" is shown as a price.
        QCOMPARE(line.priceBoxCount(), 3);
    }

    // An order may carry a secondary product that holds nothing. It must not turn the line into a
    // compound one, or the price would move from the first row to a separate primary row.
    void emptySecondaryIsAPlainLine()
    {
        // A secondary with no name, no modifiers, quantity 1 and price 0 is no product.
        const OrderLine line = OrderLineComposer::compose(
            HomeTestEnv::line(product(QStringLiteral("Пицца"), "1", "500",
                                      { modifier(QStringLiteral("Борт"), "1", "60") }),
                              {}, product(QString(), "1", "0")),
            false, true);
        QVERIFY(!line.compound);
        // The primary's "Борт" is moved to the line's list just as when no secondary is given at
        // all.
        QCOMPARE(line.modifiers.size(), 1);
        QCOMPARE(line.closingGap, 0); // last line
    }

    // With a real secondary product the first row is a bare heading without a price, and the two
    // products follow as separate parts, each with its own price and its own modifiers. The
    // heading takes the primary's name, cut by the same bracket rule as in productName().
    void compoundLine()
    {
        const OrderLine line = OrderLineComposer::compose(
            HomeTestEnv::line(product(QStringLiteral("Половинки [30 см]"), "1", "400",
                                      { modifier(QStringLiteral("Борт"), "1", "60") }),
                              {},
                              product(QStringLiteral("Пепперони"), "2", "175",
                                      { modifier(QStringLiteral("Халапеньо"), "0", "30") })),
            false, false);
        QVERIFY(line.compound);
        QVERIFY(line.first.onlyName);
        QCOMPARE(line.first.name, QStringLiteral("Половинки"));
        QVERIFY(line.first.price.isEmpty());
        // The primary's modifiers stay with it, not with the line.
        QVERIFY(line.modifiers.isEmpty());
        // The price sits here and not on the heading, so the amount of 400 is not shown twice.
        QCOMPARE(line.primary.price, QStringLiteral("400"));
        QCOMPARE(line.primaryModifiers.size(), 1);
        QCOMPARE(line.secondary.quantity, QStringLiteral("2"));
        QCOMPARE(line.secondaryModifiers.size(), 1);
        // A modifier with quantity 0 is still listed by name, but it brings no price.
        QVERIFY(!line.secondaryModifiers.at(0).hasPrice);
        QCOMPARE(line.closingGap, 12);
        // Three prices are shown: 400 for the primary, 60 for "Борт" and 2 × 175 = 350 for the
        // secondary. The heading and the modifier with quantity 0 show none.
        QCOMPARE(line.priceBoxCount(), 3);
    }

    // Upper case applies to the word, and the number follows after one blank. Without a number the
    // word stands alone, with no blank left behind it.
    void title_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<QString>("title");
        QTest::newRow("no number") << false << false << "Заказ";
        QTest::newRow("no number upper") << true << false << "ЗАКАЗ";
        QTest::newRow("number upper") << true << true << "ЗАКАЗ A-17";
        QTest::newRow("number, lower case design") << false << true << "Заказ A-17";
    }
    void title()
    {
        QFETCH(bool, upper);
        QFETCH(bool, hasNumber);
        QFETCH(QString, title);
        AppTranslates::setUpperCaseSource([upper] { return upper; });
        // An absent number is nullopt and not an empty string, as title() takes an optional.
        const std::optional<QString> number
            = hasNumber ? std::optional<QString>(QStringLiteral("A-17")) : std::nullopt;
        QCOMPARE(OrderLineComposer::title(number), title);
        if (hasNumber) // lower-case letters of a number stay as they are
            QCOMPARE(OrderLineComposer::title(QStringLiteral("b-1")),
                     QString(upper ? "ЗАКАЗ b-1" : "Заказ b-1"));
    }

    // The controller gathers one width per price until the expected number has been reported, and
    // then lets the widest set the column. The widest of the three, 85, is deliberately not the
    // last, so keeping the latest report would fail here.
    void priceColumnCompletesAtWidest()
    {
        WidgetOrderItemPriceWidthController controller;
        QSignalSpy completed(&controller, &WidgetOrderItemPriceWidthController::completed);
        controller.setExpectedCount(3);
        // Before completion the column uses a fallback of 70, whatever has been reported so far;
        // after the reports of 60 and 85 below it is still 70.
        QCOMPARE(controller.minWidth(), 70.0);
        controller.checkWidth(60);
        controller.checkWidth(85);
        QVERIFY(!controller.isComplete());
        QCOMPARE(controller.minWidth(), 70.0);
        controller.checkWidth(72);
        QVERIFY(controller.isComplete());
        // The signal comes once per measurement, on the report that reaches the expected count.
        QCOMPARE(completed.count(), 1);
        QCOMPARE(controller.minWidth(), 85.0);
        QVERIFY(logMessages().join(u'\n').contains(
            QStringLiteral("Orders fullCreated maxWidth[85.0]")));
        // Reports of the completing rebuild are ignored.
        controller.checkWidth(200);
        // Taking in the late 200 would widen the column again, and a second completed() could
        // start another rebuild and so a loop.
        QCOMPARE(controller.maxWidth(), 85.0);
        QCOMPARE(completed.count(), 1);
        // An update measures again from 0.
        controller.reset();
        QVERIFY(!controller.isComplete());
        QCOMPARE(controller.maxWidth(), 0.0);
        QCOMPARE(controller.reportedCount(), 0);
        // reset() drops the expected count too, so setExpectedCount() has to be called again
        // before the next widths are reported, as the next test does.
        QCOMPARE(controller.expectedCount(), 0);
        QCOMPARE(controller.minWidth(), 70.0);
    }

    // The count of reports can differ from the count of prices drawn. Too few reports leave the
    // column at the fallback, and a low expected count completes it early with what has been seen
    // up to then.
    void priceColumnWithMissingOrExtraReports()
    {
        WidgetOrderItemPriceWidthController controller;
        controller.setExpectedCount(3);
        controller.checkWidth(90);
        controller.checkWidth(50);
        QVERIFY(!controller.isComplete()); // fewer reports: stays at the fallback
        QCOMPARE(controller.minWidth(), 70.0);
        controller.reset();
        controller.setExpectedCount(1);
        controller.checkWidth(40);
        QVERIFY(controller.isComplete()); // early completion with the widest seen
        // A finished column may be narrower than 70: that figure stands in for a missing
        // measurement and is not a lower limit.
        QCOMPARE(controller.minWidth(), 40.0);
        controller.reset();
        controller.setExpectedCount(1);
        controller.checkWidth(0);
        QVERIFY(controller.isComplete());
        QCOMPARE(controller.minWidth(), 70.0); // a zero maximum keeps the fallback
    }

    // The expected count comes from the order data: one per line plus one per modifier of the line
    // itself. Modifier "p" belongs to the product and is left out, while "m2" is counted although
    // its quantity is 0.
    void expectedCountCountsLinesAndTheirOwnModifiers()
    {
        // orderContext(0) brings an order without lines, so the two appended here are the whole
        // order.
        AppContext context = orderContext(0);
        context.order->orderItems << HomeTestEnv::line(
            product(QStringLiteral("A"), "1", "1", { modifier(QStringLiteral("p"), "1", "1") }),
            { modifier(QStringLiteral("m1"), "1", "1"), modifier(QStringLiteral("m2"), "0", "1") })
                                  << HomeTestEnv::line(product(QStringLiteral("B"), "1", "1"));
        setContext(context);
        OrderViewModel vm;
        vm.build();
        QCOMPARE(vm.priceController()->expectedCount(), 4); // (2 + 1) + (0 + 1)
        vm.priceController()->checkWidth(10);
        // The order has not changed, yet a rebuild measures anew: the one report of 10 is
        // forgotten and the expected count is set again after the reset.
        vm.rebuild();
        QCOMPARE(vm.priceController()->reportedCount(), 0);
        QCOMPARE(vm.priceController()->expectedCount(), 4);
    }

    // Views keep their rows, scroll position and state only while the model tells them exactly
    // what changed. Each step here sets a new context, rebuilds and checks that the signals cover
    // just the rows that differ.
    void modelUpdatesOnlyChangedRows()
    {
        setContext(orderContext(5));
        OrderViewModel vm;
        vm.build();
        // The pointer is taken once and used to the end, so rebuild() must update this same model
        // object. A replaced model would leave the tester and the spies watching the old one.
        OrderLinesModel *model = vm.lines();
        // Every signal of the updates below keeps the model's contract with its views.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 5);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        // A reset would also bring the right rows, but views would drop all they hold, so the
        // growth step below checks that none was sent.
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);

        // Same order again: nothing to redraw.
        vm.rebuild();
        QCOMPARE(changed.count(), 0);

        // One more line: the new row is inserted, the old last row loses its "last" mark.
        setContext(orderContext(6));
        vm.rebuild();
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row; counting from 0, the sixth line is row
        // 5.
        QCOMPARE(inserted.at(0).at(1).toInt(), 5);
        QCOMPARE(changed.count(), 1);
        // Arguments 0 and 1 of dataChanged are the top left and bottom right index. Both being row
        // 4 means that rows 0 to 3 were not announced as changed.
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 4);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 4);
        QCOMPARE(reset.count(), 0);

        // Fewer lines: the tail goes.
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        setContext(orderContext(2));
        vm.rebuild();
        QCOMPARE(model->rowCount(), 2);
        // From six lines to two, rows 2 to 5 go in one removal and not in four.
        QCOMPARE(removed.count(), 1);
        // Row 1 was in the middle before, so its "last" mark has to be set although its order line
        // is the same.
        QCOMPARE(model->data(model->index(1), OrderLinesModel::IsLastRole).toBool(), true);
        // No lines, then lines again.
        setContext(orderContext(0));
        vm.rebuild();
        // The step through an empty model matters for the tester, which checks the begin and end
        // calls around removing the final rows and inserting the first ones.
        QCOMPARE(model->rowCount(), 0);
        setContext(orderContext(3));
        vm.rebuild();
        QCOMPARE(model->rowCount(), 3);
    }

    // No context is set here, as on a start before any order has arrived. The view model must
    // still build and show an empty order: no lines, a title without a number, hidden loyalty and
    // zeros in place of blank figures.
    void shownOrderDefaultsWithoutContext()
    {
        OrderViewModel vm;
        vm.build();
        QCOMPARE(vm.lines()->rowCount(), 0);
        QCOMPARE(vm.title(), QStringLiteral("Заказ"));
        QVERIFY(!vm.loyaltyVisible());
        QCOMPARE(vm.summary()->sumText(), QStringLiteral("0"));
        QCOMPARE(vm.summary()->totalValue(), 0.0);
    }

    // Two switches in sequence: loyalty off hides both tiles even when earning is on, and earning
    // off hides the bonus tile alone, even with 10 points in the order.
    void tiles_data()
    {
        QTest::addColumn<bool>("loyalty");
        QTest::addColumn<bool>("earn");
        QTest::addColumn<bool>("client");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<bool>("promoShown");
        QTest::addColumn<bool>("bonusShown");
        QTest::addColumn<QString>("bonusTitle");
        QTest::addColumn<QString>("bonusText");
        QTest::newRow("loyalty off hides both")
            << false << true << false << qint64(10) << false << false << ""
            << "";
        QTest::newRow("earning off: promotions alone")
            << true << false << false << qint64(10) << true << false << ""
            << "";
        // Without a client the title speaks of what could have been earned, and zero points carry
        // no plus.
        QTest::newRow("anonymous, no points")
            << true << true << false << qint64(0) << true << true << "Вы могли бы накопить"
            << "0";
        // With a client the title announces points that will be credited; 1500 is above zero, so
        // it gets the "+ " prefix and a blank between groups.
        QTest::newRow("client, points grouped")
            << true << true << true << qint64(1500) << true << true << "Начислится баллов"
            << "+ 1 500";
    }
    void tiles()
    {
        QFETCH(bool, loyalty);
        QFETCH(bool, earn);
        QFETCH(bool, client);
        QFETCH(qint64, points);
        QFETCH(bool, promoShown);
        QFETCH(bool, bonusShown);
        QFETCH(QString, bonusTitle);
        QFETCH(QString, bonusText);
        AppContext context = orderContext(1);
        context.order->loyalty.loyaltyEnabled = loyalty;
        context.order->loyalty.bonusEarnEnabled = earn;
        context.order->loyalty.orderPointsEarned = points;
        context.order->loyalty.promotionsApplied = 3;
        // A default Client is enough: it is the presence of a client that chooses the title, not
        // its data.
        if (client)
            context.order->client = Client();
        setContext(context);
        OrderViewModel vm;
        vm.build();
        QCOMPARE(vm.loyaltyVisible(), promoShown);
        QCOMPARE(vm.bonusTileVisible(), bonusShown);
        // The promotion count is set in the model even while its tile is hidden, so this holds in
        // the loyalty-off row too.
        QCOMPARE(vm.promoValue(), QStringLiteral("3"));
        // The title, text and colour of a hidden tile are left open, which is why the rows without
        // a bonus tile give empty strings for them.
        if (!bonusShown)
            return;
        QCOMPARE(vm.bonusTitle(), bonusTitle);
        // The view model hands over a number and a prefix and not a finished text, because the
        // figure is animated. Formatting them here gives what the counter shows at its end: 1500
        // with "+ " becomes "+ 1 500".
        QCOMPARE(AnimatedCounterModel::format(vm.bonusValue(), 0, QStringLiteral(" "),
                                              vm.bonusPrefix(), QString()),
                 bonusText);
        const QString expectedBackground
            = points > 0 ? OrderLook::activeTileKey() : OrderLook::neutralTileKey();
        QCOMPARE(vm.bonusBackground(), OrderLook::color(expectedBackground));
    }

    // One applied promotion is enough to make the tile active. The same view model is used for
    // both counts, so the colour has to follow a rebuild and not just the first build.
    void tileColoursFollowPromotionCount()
    {
        AppContext context = orderContext(1);
        context.order->loyalty.promotionsApplied = 0;
        setContext(context);
        OrderViewModel vm;
        vm.build();
        QCOMPARE(vm.promoBackground(), OrderLook::color(OrderLook::neutralTileKey()));
        context.order->loyalty.promotionsApplied = 1;
        setContext(context);
        vm.rebuild();
        QCOMPARE(vm.promoBackground(), OrderLook::color(OrderLook::activeTileKey()));
        // If a theme gave both keys one colour, the two comparisons above would pass without
        // proving anything.
        QVERIFY(vm.promoBackground() != OrderLook::color(OrderLook::neutralTileKey()));
    }

    // Both tiles' texts read on their backgrounds, active and neutral, in every variant and
    // theme, and an active tile looks different from a neutral one. The small title reads at
    // 4.5:1, the large value at 3:1, each keeping the designed colour where that reads at its
    // own size (basic dark: the white title on the red tile is deepened, its value stays white).
    void tileTextsReadOnTheirTiles_data()
    {
        // Three presets in two themes give six rows, named like "basic dark".
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        for (const char *preset : { "basic", "classic", "modern" })
            for (const char *theme : { "light", "dark" })
                QTest::addRow("%s %s", preset, theme)
                    << QString::fromLatin1(preset) << QString::fromLatin1(theme);
    }
    void tileTextsReadOnTheirTiles()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        // The preset has to be in place before the fonts and colours below are looked up, since
        // they are compared within one design.
        setPreset(preset, theme);
        AppContext context = orderContext(1);
        context.order->loyalty.loyaltyEnabled = true;
        context.order->loyalty.bonusEarnEnabled = true;
        context.order->loyalty.promotionsApplied = 2;
        context.order->loyalty.orderPointsEarned = 1500;
        setContext(context);
        OrderViewModel vm;
        vm.build();
        // The limits are derived from the fonts in use and not written as numbers, so a change of
        // font size moves the limit that the texts must meet.
        const double titleNeeds
            = LayoutInspector::requiredContrast(OrderLook::font(QStringLiteral("small")));
        const double valueNeeds
            = LayoutInspector::requiredContrast(OrderLook::font(QStringLiteral("medium")));
        // A title and its value: each reads at its size, the value as designed where it can.
        const auto readAtTheirSizes = [&](const QColor &title, const QColor &value,
                                          const QColor &designed, const QColor &tile) {
            // A failing QVERIFY2 returns from the lambda alone, not from the test, so the callers
            // below have to ask currentTestFailed() and leave by themselves.
            QVERIFY2(contrastRatio(title, tile) >= titleNeeds,
                     qPrintable(title.name() + " on " + tile.name()));
            QVERIFY2(contrastRatio(value, tile) >= valueNeeds,
                     qPrintable(value.name() + " on " + tile.name()));
            // Title and value share one designed colour but are judged apart. With limits of 4.5
            // and 3, a designed colour at 3.5:1 must be kept for the value, while the title may be
            // adjusted.
            if (contrastRatio(designed, tile) >= valueNeeds)
                QCOMPARE(value, designed);
            if (contrastRatio(designed, tile) >= titleNeeds)
                QCOMPARE(title, designed);
        };
        const QColor active = vm.promoBackground();
        // Two promotions and 1500 points make both tiles active, and active tiles share one
        // background.
        QCOMPARE(vm.bonusBackground(), active);
        readAtTheirSizes(vm.promoTextColor(), vm.promoValueColor(),
                         OrderLook::color(OrderLook::activeTileTextKey()), active);
        if (QTest::currentTestFailed())
            return;
        // On an active tile the bonus text has a designed colour of its own, unlike the promotion
        // text, which uses the active tile's text key.
        readAtTheirSizes(vm.bonusTextColor(), vm.bonusValueColor(), OrderLook::bonusTextColor(),
                         active);
        if (QTest::currentTestFailed())
            return;
        // A fixed floor for the titles that does not depend on the fonts: it would still hold the
        // line if the derived limits came out lower.
        QVERIFY2(contrastRatio(vm.promoTextColor(), active) >= 3.0,
                 qPrintable(vm.promoTextColor().name() + " on " + active.name()));
        QVERIFY2(contrastRatio(vm.bonusTextColor(), active) >= 3.0,
                 qPrintable(vm.bonusTextColor().name() + " on " + active.name()));

        // Zero promotions and zero points turn both tiles neutral in the same view model, so the
        // text colours must be worked out again for the new background and not kept from the
        // active one.
        context.order->loyalty.promotionsApplied = 0;
        context.order->loyalty.orderPointsEarned = 0;
        setContext(context);
        vm.rebuild();
        const QColor neutral = vm.promoBackground();
        QVERIFY(neutral != active);
        const QColor neutralText = OrderLook::color(OrderLook::neutralTileTextKey());
        readAtTheirSizes(vm.promoTextColor(), vm.promoValueColor(), neutralText, neutral);
        if (QTest::currentTestFailed())
            return;
        // On a neutral tile the bonus text starts from the same designed colour as the promotion
        // text.
        readAtTheirSizes(vm.bonusTextColor(), vm.bonusValueColor(), neutralText, neutral);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(contrastRatio(vm.promoTextColor(), neutral) >= 3.0,
                 qPrintable(vm.promoTextColor().name() + " on " + neutral.name()));
        QVERIFY2(contrastRatio(vm.bonusTextColor(), neutral) >= 3.0,
                 qPrintable(vm.bonusTextColor().name() + " on " + neutral.name()));
    }

    // The total is cost minus discount minus points, and the rounding rule is applied to that
    // result alone; sum, discount and points keep their cents under every rule.
    void summary_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<double>("points");
        // The enum travels through the table as an int and is cast back in summary().
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("discountText");
        QTest::addColumn<QString>("pointsText");
        QTest::addColumn<QString>("totalText");
        QTest::newRow("plain down") << "1250"
                                    << "0" << 0.0 << int(RoundingRule::down) << "1 250"
                                    << "0"
                                    << "0"
                                    << "1.250 ₽";
        // 999.99 - 100 - 0.5 = 899.49, shown in full as no rule rounds it. The next two rows use
        // the same figures with "down" and "up".
        QTest::newRow("none keeps cents") << "999.99"
                                          << "100" << 0.5 << int(RoundingRule::none) << "999.99"
                                          << "—100"
                                          << "0.50"
                                          << "899.49 ₽";
        QTest::newRow("down") << "999.99"
                              << "100" << 0.5 << int(RoundingRule::down) << "999.99"
                              << "—100"
                              << "0.50"
                              << "899 ₽";
        // 899.49 is nearer to 899, yet "up" gives 900: the rule goes to the next whole number and
        // not to the nearest one.
        QTest::newRow("up") << "999.99"
                            << "100" << 0.5 << int(RoundingRule::up) << "999.99"
                            << "—100"
                            << "0.50"
                            << "900 ₽";
        // A fraction is padded to two decimals, so 12.5 reads "12.50", while the whole cost of 100
        // has none.
        QTest::newRow("discount cents") << "100"
                                        << "12.5" << 0.0 << int(RoundingRule::none) << "100"
                                        << "—12.50"
                                        << "0"
                                        << "87.50 ₽";
        // The discount has a dash directly before the number, with no blank as after the plus of a
        // modifier.
        QTest::newRow("discount grouped") << "2000"
                                          << "1500" << 0.0 << int(RoundingRule::down) << "2 000"
                                          << "—1 500"
                                          << "0"
                                          << "500 ₽";
        // The points text is cut to 12.99, not rounded to 13. The total is taken from the uncut
        // points: 100 - 12.999 = 87.001, shown as 87, whereas subtracting 12.99 would leave 87.01.
        QTest::newRow("points cut not rounded") << "100"
                                                << "0" << 12.999 << int(RoundingRule::none) << "100"
                                                << "0"
                                                << "12.99"
                                                << "87 ₽";
        // A whole total is grouped by a full stop, "4.000", while the sum and the points beside it
        // use a blank.
        QTest::newRow("points grouped") << "5000"
                                        << "0" << 1000.0 << int(RoundingRule::down) << "5 000"
                                        << "0"
                                        << "1 000"
                                        << "4.000 ₽";
        // Points that are a binary fraction: shown and subtracted as the same 8.20.
        QTest::newRow("points 8.2") << "100"
                                    << "0" << 8.2 << int(RoundingRule::none) << "100"
                                    << "0"
                                    << "8.20"
                                    << "91.80 ₽";
        // The double nearest to 1.15 lies slightly below it, so cutting the binary value directly
        // would show 1.14. The total is 10 - 1.15 = 8.85.
        QTest::newRow("points 1.15") << "10"
                                     << "0" << 1.15 << int(RoundingRule::none) << "10"
                                     << "0"
                                     << "1.15"
                                     << "8.85 ₽";
        // A full stop between groups would read as a second decimal point.
        QTest::newRow("total with decimals grouped by a blank")
            << "1300"
            << "39.2" << 0.0 << int(RoundingRule::none) << "1 300"
            << "—39.20"
            << "0"
            << "1 260.80 ₽";
        // 1300.8 - 0.8 = 1300 exactly. The separator follows the resulting total, not the rule or
        // the inputs, so without decimals the full stop returns while the sum still reads "1
        // 300.80".
        QTest::newRow("whole total grouped by a full stop")
            << "1300.8"
            << "0.8" << 0.0 << int(RoundingRule::none) << "1 300.80"
            << "—0.80"
            << "0"
            << "1.300 ₽";
        QTest::newRow("million with decimals")
            << "1234567.89"
            << "0" << 0.0 << int(RoundingRule::none) << "1 234 567.89"
            << "0"
            << "0"
            << "1 234 567.89 ₽";
        // 100 - 250 = -150. A discount above the cost is not clamped to zero.
        QTest::newRow("negative total keeps its sign")
            << "100"
            << "250" << 0.0 << int(RoundingRule::down) << "100"
            << "—250"
            << "0"
            << "-150 ₽";
        // 0 - 0.5 = -0.5 becomes -1: "down" goes towards the smaller number, not towards zero,
        // which would give 0.
        QTest::newRow("negative total rounded down")
            << "0"
            << "0.5" << 0.0 << int(RoundingRule::down) << "0"
            << "—0.50"
            << "0"
            << "-1 ₽";
    }
    // The order has one line with quantity 1, so its price is the whole cost and the sum can be
    // read straight from the table.
    void summary()
    {
        QFETCH(QString, cost);
        QFETCH(QString, discount);
        QFETCH(double, points);
        QFETCH(int, rule);
        QFETCH(QString, sum);
        QFETCH(QString, discountText);
        QFETCH(QString, pointsText);
        QFETCH(QString, totalText);
        Order order;
        order.orderItems << HomeTestEnv::line(
            product(QStringLiteral("X"), "1", cost.toLatin1().constData()));
        order.discountAmount = Decimal::parseOrThrow(discount);
        order.loyalty.orderPointsSpent = points;
        OrderSummaryModel model;
        model.setOrder(order, RoundingRule(rule));
        QCOMPARE(model.sumText(), sum);
        QCOMPARE(model.currency(), QStringLiteral(" ₽"));
        // Discount and total are animated, so the model gives their value, decimals, prefix or
        // separator apart, and they are put together here as the counter does it. Sum and points
        // come as finished texts.
        QCOMPARE(AnimatedCounterModel::format(model.discountValue(), model.discountDecimals(),
                                              QStringLiteral(" "), model.discountPrefix(),
                                              QString()),
                 discountText);
        QCOMPARE(model.pointsText(), pointsText);
        // The separator is asked from the model because it changes with the decimals, and the
        // currency is passed as the suffix with its own leading blank.
        QCOMPARE(AnimatedCounterModel::format(model.totalValue(), model.totalDecimals(),
                                              model.totalSeparator(), QString(), model.currency()),
                 totalText);
    }

    // 10.7 rounds to 11 with "up" but to 10 with "down", so the 11 shows that the rule set in the
    // context reached the summary.
    void summaryTotalUsesTheContextRule()
    {
        AppContext context = orderContext(0);
        context.order->orderItems << HomeTestEnv::line(product(QStringLiteral("X"), "1", "10.7"));
        // Discount and points are set to zero explicitly, so that whatever the fixture's order
        // holds cannot shift the total.
        context.order->discountAmount = Decimal();
        context.order->loyalty.orderPointsSpent = 0;
        context.roundingRule = RoundingRule::up;
        setContext(context);
        OrderViewModel vm;
        vm.build();
        QCOMPARE(vm.summary()->totalDecimal().toString(), QStringLiteral("11"));
        // Clearing the context after a build checks that a rebuild drops the old order and does
        // not leave the 11 standing.
        di<ServiceAppContext>().clear();
        vm.rebuild(); // no context: an empty order, rule down
        QCOMPARE(vm.summary()->totalDecimal().toString(), QStringLiteral("0"));
    }

    // The third and fourth columns hold colour keys of the design, not colours. The two modern
    // rows differ in the highlight key, so the key depends on the theme as well as on the preset.
    void summaryColoursByVariant_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("positiveModifier");
        QTest::newRow("basic") << "basic"
                               << "light"
                               << "green"
                               << "dark_1";
        QTest::newRow("classic") << "classic"
                                 << "light"
                                 << "secondary"
                                 << "tertiary";
        QTest::newRow("modern light") << "modern"
                                      << "light"
                                      << "secondary"
                                      << "tertiary";
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << "basic_1"
                                     << "tertiary";
    }
    void summaryColoursByVariant()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, highlight);
        QFETCH(QString, positiveModifier);
        setPreset(preset, theme);
        QCOMPARE(OrderLook::highlightKey(), highlight);
        QCOMPARE(OrderLook::modifierPriceKey(true), positiveModifier);
        // A modifier price that is not positive keeps the plain text key in every variant; only
        // the positive one follows the preset.
        QCOMPARE(OrderLook::modifierPriceKey(false), QStringLiteral("dark_1"));

        Order order;
        order.orderItems << HomeTestEnv::line(product(QStringLiteral("X"), "1", "100"));
        order.discountAmount = Decimal(10);
        OrderSummaryModel model;
        model.setOrder(order, RoundingRule::down);
        // The design's colour, deepened only where it would not read on the panel.
        const QColor highlightColor = di<PlumeDesign>().color(highlight);
        const QColor page = di<PlumeDesign>().color(OrderLook::pageBackgroundKey());
        // Which branch applies depends on the preset's own colours. A highlight that already
        // reaches 3:1 must come through untouched, so a needless adjustment fails here as well.
        if (contrastRatio(highlightColor, page) >= 3.0) {
            QCOMPARE(model.discountColor(), highlightColor);
        } else {
            QVERIFY(contrastRatio(model.discountColor(), page) >= 3.0);
            // Channels are whole numbers, so darkening or lightening a colour can shift its hue
            // slightly; 3 degrees leaves room for that and no more.
            QVERIFY(qAbs(model.discountColor().hsvHue() - highlightColor.hsvHue()) <= 3);
        }
        // With a discount present the number alone is highlighted, and its currency sign takes the
        // colour of the labels.
        QCOMPARE(model.discountCurrencyColor(), model.labelColor());
        QCOMPARE(model.pointsColor(), model.mutedColor()); // no points spent
        // A zero discount is shown as nothing to notice: number and currency sign are both muted,
        // and the dash goes, so the text is "0" and not "—0".
        order.discountAmount = Decimal(0);
        model.setOrder(order, RoundingRule::down);
        QCOMPARE(model.discountColor(), model.mutedColor());
        QCOMPARE(model.discountCurrencyColor(), model.mutedColor());
        QVERIFY(model.discountPrefix().isEmpty());
    }

    // A text colour that does not read on its background is taken darker or lighter in its
    // own hue, just far enough; one that reads stays as the design has it. Here at the large
    // text's 3:1 (the sizes are tested with the design lookup).
    void readableOn_data()
    {
        // The first two rows need a darker text and the two dark backgrounds a lighter one, so
        // both directions are covered. QColor ignores the alpha part of such a number, so these
        // colours are opaque.
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::newRow("pale yellow on light grey") << QColor(0xFFEEB1) << QColor(0xF0F0F0);
        QTest::newRow("green on near white") << QColor(0x43AF00) << QColor(0xF8F8F8);
        QTest::newRow("grey on dark") << QColor(0x606060) << QColor(0x202020);
        QTest::newRow("brown on dark") << QColor(0x625225) << QColor(0x080808);
        QTest::newRow("already readable") << QColor(0x101010) << QColor(0xF8F8F8);
        // Equal colours have a contrast of 1:1, and a grey has no hue to keep, so this row rests
        // on brightness alone.
        QTest::newRow("same as background") << QColor(0x808080) << QColor(0x808080);
    }
    void readableOn()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const QColor shown
            = DesignLook::readableOn(text, background, DesignLook::kMinContrastLarge);
        QVERIFY2(contrastRatio(shown, background) >= DesignLook::kMinContrastLarge,
                 qPrintable(shown.name() + " on " + background.name()));
        // A text that reads as designed has to come back unchanged, and there is then no
        // correction to measure below.
        if (contrastRatio(text, background) >= DesignLook::kMinContrastLarge) {
            QCOMPARE(shown, text);
            return;
        }
        // hsvHue() is -1 for a colour without saturation, so comparing hues makes sense only when
        // the design's colour has one.
        if (text.hsvSaturation() > 0)
            QVERIFY2(qAbs(shown.hsvHue() - text.hsvHue()) <= 3, qPrintable(shown.name()));
        // Just far enough: one step back towards the design's colour would not read.
        const QColor nearer((shown.red() + text.red()) / 2, (shown.green() + text.green()) / 2,
                            (shown.blue() + text.blue()) / 2);
        // The midpoint between the result and the design's colour must still fail the limit.
        // Jumping straight to black or white where a small shift would do leaves a readable
        // midpoint and is caught here.
        QVERIFY(contrastRatio(nearer, background) < DesignLook::kMinContrastLarge);
    }

    // The limit is inclusive: 200 characters still get the largest int, which means no limit in
    // practice, and 201 are held to 4 lines. Ordinary long names are therefore shown whole.
    void onlyAbsurdTextsAreCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << 12 << std::numeric_limits<int>::max();
        QTest::newRow("200") << 200 << std::numeric_limits<int>::max();
        QTest::newRow("201") << 201 << 4;
    }
    void onlyAbsurdTextsAreCut()
    {
        QFETCH(int, length);
        QFETCH(int, lines);
        // The same long text serves as product and modifier name, so both paths through compose()
        // are checked at the same length.
        const QString name(length, QChar(u'Щ'));
        const OrderLine composed = OrderLineComposer::compose(
            HomeTestEnv::line(product(name, "1", "10"), { modifier(name, "1", "5") }), true, true);
        QCOMPARE(composed.first.nameLines, lines);
        QCOMPARE(composed.modifiers.at(0).nameLines, lines);
        // The view gets the row as a variant map, so the line limit has to survive the conversion
        // under this key, or the cut would have no effect there.
        QCOMPARE(OrderLinesModel::toVariant(composed.first).value("nameLines").toInt(), lines);
    }

    // Begin and value are the two ends of the counting animation. The four calls below give three
    // signals, because setting the same value again must not restart a running count.
    void counterBeginValues()
    {
        AnimatedCounterModel counter;
        QSignalSpy restarts(&counter, &AnimatedCounterModel::valueChanged);
        counter.setValue(250); // first shown: no count
        // With no earlier value there is nothing to count from, so both ends are 250 and the
        // figure appears at once.
        QCOMPARE(counter.begin(), 250.0);
        QCOMPARE(counter.value(), 250.0);
        counter.setValue(250); // unchanged: the animation goes on
        QCOMPARE(restarts.count(), 1);
        counter.setValue(100);
        QCOMPARE(counter.begin(), 250.0);
        QCOMPARE(counter.value(), 100.0);
        counter.setValue(400); // from the previous target, not from a frame in between
        QCOMPARE(counter.begin(), 100.0);
        QCOMPARE(restarts.count(), 3);
    }

    void counterFormat_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::newRow("no grouping below 1000") << 999.0 << 0 << " "
                                                << "999";
        QTest::newRow("thousands") << 1250.0 << 0 << "."
                                   << "1.250";
        QTest::newRow("millions") << 1234567.0 << 2 << " "
                                  << "1 234 567.00";
        QTest::newRow("negative") << -1500.0 << 0 << " "
                                  << "-1 500";
        // Here the last decimal is rounded, 12.3456 to "12.35", whereas the points text of the
        // summary is cut.
        QTest::newRow("rounded fixed") << 12.3456 << 2 << " "
                                       << "12.35";
        // Digits are grouped by threes from the right end of each run, also behind the decimal
        // point, so "0000" becomes "0 000". With up to three decimals the fraction stays in one
        // piece.
        QTest::newRow("long fraction grouped too") << 1.0 << 4 << " "
                                                   << "1.0 000";
        QTest::newRow("no separator") << 1500.0 << 0 << ""
                                      << "1500";
    }
    void counterFormat()
    {
        QFETCH(double, number);
        QFETCH(int, decimals);
        QFETCH(QString, separator);
        QFETCH(QString, text);
        // The angle brackets serve as prefix and suffix that cannot be mistaken for part of the
        // number, so a stray blank at either end would show up in the comparison.
        QCOMPARE(AnimatedCounterModel::format(number, decimals, separator, QStringLiteral("<"),
                                              QStringLiteral(">")),
                 QStringLiteral("<") + text + QStringLiteral(">"));
    }

    // Both the settings button and the PIN result answer twice, with the name of the dialog as
    // return value and with a dialogRequested signal; an empty name means that nothing was asked
    // for.
    void settingsActionByPinAndPayload()
    {
        OrderViewModel vm;
        QSignalSpy dialogs(&vm, &OrderViewModel::dialogRequested);
        // No terminal service, no payload: straight to the cancellable connection dialog.
        QCOMPARE(vm.onTapSettings(), QStringLiteral("connect"));
        QCOMPARE(dialogs.count(), 1);
        // Argument 0 of the signal is the dialog's name and argument 1 tells whether the user may
        // cancel it.
        QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("connect"));
        QCOMPARE(dialogs.at(0).at(1).toBool(), true);
        // A PIN dialog result other than "true" goes no further.
        QCOMPARE(vm.onPinResult(QStringLiteral("false")), QString());
        QCOMPARE(dialogs.count(), 1);
        // The result is compared as text, and the right PIN leads to the same dialog that the
        // button opens directly when there is no PIN.
        QCOMPARE(vm.onPinResult(QStringLiteral("true")), QStringLiteral("connect"));
        QCOMPARE(dialogs.count(), 2);
    }

    // The program always has a PIN (the settings file's fallback, or the connect reply's):
    // the settings button then asks for it first.
    void settingsActionWithAPin_data()
    {
        QTest::addColumn<QString>("fallbackPin"); // in the settings file
        QTest::addColumn<QString>("replyPin"); // in the connect reply; empty: no reply held
        QTest::addColumn<bool>("paired"); // a plug-in payload is held
        QTest::addColumn<QString>("first"); // what the settings button opens
        QTest::addColumn<QString>("afterPin"); // what the right PIN leads to
        // The payload decides what lies behind the PIN: without one the terminal still has to be
        // connected, with one its status is shown. The PIN step itself comes first either way.
        QTest::newRow("fallback PIN, not paired") << "4321"
                                                  << "" << false << "pin"
                                                  << "connect";
        QTest::newRow("fallback PIN, paired") << "4321"
                                              << "" << true << "pin"
                                              << "status";
        // The fallback is left empty, so the PIN asked for can come only from the reply. It
        // contains letters, so a reply's PIN is not limited to digits.
        QTest::newRow("PIN of the connect reply") << ""
                                                  << "zx41" << true << "pin"
                                                  << "status";
        // With no PIN from either place the button goes straight to the status dialog, and the PIN
        // step is skipped.
        QTest::newRow("no PIN anywhere") << ""
                                         << "" << true << "status"
                                         << "status";
    }
    void settingsActionWithAPin()
    {
        QFETCH(QString, fallbackPin);
        QFETCH(QString, replyPin);
        QFETCH(bool, paired);
        QFETCH(QString, first);
        QFETCH(QString, afterPin);

        const QString ini = m_dir.filePath(QStringLiteral("guest-screen.ini"));
        QFile file(ini);
        // Opening for writing alone truncates the file, so the fallback PIN of an earlier row does
        // not remain in it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[terminals]\nfallbackPin=" + fallbackPin.toUtf8() + "\n");
        // Closing writes out the buffered text; the settings object reads the file by its path and
        // could otherwise find it empty.
        file.close();
        Registry &registry = Registry::instance();
        // The factory runs later, when the settings are first asked for, so it holds its own copy
        // of the path and not a reference to the local variable.
        registry.registerLazySingleton<AppSettings>(
            [ini] { return std::make_unique<AppSettings>(ini); });
        // The store gets an explicit path inside the temporary directory, so the rows write
        // nothing to the user's own secrets.
        const QString secrets = m_dir.filePath(QStringLiteral("secrets"));
        registry.registerLazySingleton<SecretStore>(
            [secrets] { return std::make_unique<SecretStore>(nullptr, secrets); });
        registry.registerLazySingleton<ServiceTerminals>(
            [] { return std::make_unique<ServiceTerminals>(); });
        registry.registerLazySingleton<ServicePayloads>(
            [] { return std::make_unique<ServicePayloads>(); });
        // An empty column means that no reply is held at all, which is a different case from a
        // reply without a PIN.
        if (!replyPin.isEmpty()) {
            // Only config.data.settings_pin matters to this test; the other fields are filled with
            // simple values so that the reply has its full shape when it is parsed.
            const QJsonObject reply {
                { QStringLiteral("id"), QStringLiteral("gs-1") },
                { QStringLiteral("number"), 12 },
                { QStringLiteral("rabbit_mq_config"),
                  QJsonObject { { QStringLiteral("user"), QStringLiteral("u") },
                                { QStringLiteral("password"), QStringLiteral("p") },
                                { QStringLiteral("vhost"), QStringLiteral("/") },
                                { QStringLiteral("host"), QStringLiteral("127.0.0.1") },
                                { QStringLiteral("port"), QStringLiteral("5672") } } },
                { QStringLiteral("config"),
                  QJsonObject {
                      { QStringLiteral("data"),
                        QJsonObject { { QStringLiteral("settings_pin"), replyPin } } } } },
                { QStringLiteral("attributes"), QJsonArray() },
                { QStringLiteral("tasks"), QJsonArray() },
            };
            di<ServiceTerminals>().setData(ConnectResponse::fromJson(JsonReader(reply)));
        }
        // Holding a payload is what makes the terminal count as paired; the test sets no other
        // flag for it.
        if (paired) {
            const QJsonObject payload { { QStringLiteral("seconds_left"), 0 },
                                        { QStringLiteral("payload"),
                                          TestFixtures::payloadData(QStringLiteral("pos-1")) } };
            di<ServicePayloads>().setData(RootPayload::fromJson(payload));
        }

        // Created after the reply and payload are in place, so the first tap already sees them.
        OrderViewModel vm;
        QSignalSpy dialogs(&vm, &OrderViewModel::dialogRequested);
        QCOMPARE(vm.onTapSettings(), first);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.at(0).at(0).toString(), first);
        QCOMPARE(dialogs.at(0).at(1).toBool(), true);
        // The row without a PIN has opened its final dialog by now, so there is no PIN result to
        // report.
        if (first != QLatin1String("pin"))
            return;
        // A wrong PIN (or the dialog closed) opens nothing; the right one the next dialog.
        QCOMPARE(vm.onPinResult(QStringLiteral("false")), QString());
        QCOMPARE(vm.onPinResult(QString()), QString());
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(vm.onPinResult(QStringLiteral("true")), afterPin);
        QCOMPARE(dialogs.count(), 2);
        // The first entry of the spy is the PIN dialog; the second is the one that the right PIN
        // opens.
        QCOMPARE(dialogs.at(1).at(0).toString(), afterPin);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included below, after the full class definition.
GS_TEST_MAIN(TestOrderViewModels)
#include "tst_OrderViewModels.moc"
