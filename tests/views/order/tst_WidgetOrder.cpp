/*
 * Drives the order panel from outside: a test fills an AppContext, hands it to ServiceAppContext,
 * loads the panel and reads texts, sizes and visibility from items found by object name. For an
 * update it sets the context again and then raises the panel's revision, in that order, so that
 * the rebuild meets the new data. Checks that depend on layout, measuring or animation use the
 * QTRY macros, which run the event loop until the value arrives or time runs out.
 */
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "TestMain.h"
#include "WidgetOrderItemPriceWidthController.h"

#include <QQuickItem>
#include <QSignalSpy>

using namespace HomeTestEnv;

// The order panel drawn in a real window: title, lines, the shared price column measured on
// the first build and again after an update, the scroll to the newest line, the tiles and
// the summary, and contexts with absurd values.
class TestWidgetOrder : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> m_window;

    // A context the first build should show must be set before this call. The display scale gets a
    // fixed size before the QML is created, so measured widths do not depend on the machine's
    // screen.
    QQuickItem *load()
    {
        m_window = std::make_unique<Window>();
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        return m_window->load("import QtQuick\nimport GuestScreen.Order\nWidgetOrder {}\n");
    }

    // A missing item gives a marker text instead of a null access, so the comparison fails with a
    // readable message.
    QString text(const QString &name) const
    {
        QQuickItem *item = m_window->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    // Hidden boxes are left out, so the sizes and positions the tests use refer to prices on
    // screen.
    QList<QQuickItem *> visiblePriceBoxes() const
    {
        QList<QQuickItem *> boxes;
        for (QQuickItem *box : m_window->findAll(QStringLiteral("orderPriceBox")))
            if (box->isVisible())
                boxes << box;
        return boxes;
    }

    // Goes through the root's viewModel property to its priceController. Neither step is checked
    // for null, so call it only after load() has succeeded.
    WidgetOrderItemPriceWidthController *controller() const
    {
        return m_window->root()
            ->property("viewModel")
            .value<QObject *>()
            ->property("priceController")
            .value<WidgetOrderItemPriceWidthController *>();
    }

    // Any change of the number marks an update, so adding one is enough. Call it after
    // setContext(), not before, or the update would run with the old order.
    void bumpRevision()
    {
        QQuickItem *root = m_window->root();
        root->setProperty("revision", root->property("revision").toInt() + 1);
    }

private slots:
    void init()
    {
        HomeTestEnv::setUp();
        // Upper case is switched on for every test here, which is why names given as "Пицца" are
        // expected as "ПИЦЦА".
        AppTranslates::setUpperCaseSource([] { return true; });
    }
    void cleanup()
    {
        m_window.reset();
        HomeTestEnv::tearDown();
    }

    // No context is set at all: the title has no order number, both sums read zero and the
    // optional blocks stay hidden.
    void emptyOrderWithoutContext()
    {
        QVERIFY(load());
        QCOMPARE(text("orderTitle"), QStringLiteral("ЗАКАЗ"));
        QCOMPARE(m_window->findAll(QStringLiteral("orderItem")).size(), 0);
        QCOMPARE(text("orderSummarySum"), QStringLiteral("0 ₽"));
        QCOMPARE(text("orderSummaryTotal"), QStringLiteral("0 ₽"));
        QVERIFY(!m_window->find(QStringLiteral("orderLoyaltyBlock"))->isVisible());
        QVERIFY(!m_window->find(QStringLiteral("orderServiceButtons"))->isVisible());
    }

    void linesAndTexts()
    {
        AppContext context = orderContext(0);
        // Two pizzas at 625 cost 1250, two cheese extras at 25 cost 50: the costs are shown.
        context.order->orderItems << line(product(QStringLiteral("Пицца [30 см]"), "2", "625"),
                                          { modifier(QStringLiteral("Сыр"), "2", "25"),
                                            modifier(QStringLiteral("Без лука"), "0", "0") })
                                  << line(product(QStringLiteral("Половинки"), "1", "0"), {},
                                          product(QStringLiteral("Пепперони"), "1", "400"));
        di<ServiceAppContext>().setContext(context);
        QVERIFY(load());
        QCOMPARE(text("orderTitle"), QStringLiteral("ЗАКАЗ A-17"));
        QTRY_COMPARE(m_window->findAll(QStringLiteral("orderItem")).size(), 2);
        // Only visible names are collected. The bracketed size is not part of the name text, so
        // "Пицца [30 см]" must give exactly "ПИЦЦА"; the compound line must show the name of its
        // second product.
        const QStringList names = [&] {
            QStringList list;
            for (QQuickItem *item : m_window->findAll(QStringLiteral("orderProductName")))
                if (item->isVisible())
                    list << item->property("text").toString();
            return list;
        }();
        QVERIFY(names.contains(QStringLiteral("ПИЦЦА")));
        QVERIFY(names.contains(QStringLiteral("ПЕППЕРОНИ")));
        // The modifier with amount 0 still gets a row, so the first line alone accounts for both.
        QCOMPARE(m_window->findAll(QStringLiteral("orderModifierRow")).size(), 2);
        QStringList prices;
        for (QQuickItem *box : visiblePriceBoxes())
            prices << box->findChild<QQuickItem *>(QStringLiteral("orderPriceText"))
                          ->property("text")
                          .toString();
        // Line and modifier costs, never the unit prices.
        QVERIFY2(prices.contains(QStringLiteral("1 250")), qPrintable(prices.join(u'|')));
        // A modifier's cost carries a plus sign: 2 at 25 reads "+ 50".
        QVERIFY2(prices.contains(QStringLiteral("+ 50")), qPrintable(prices.join(u'|')));
        QVERIFY2(!prices.contains(QStringLiteral("625")), qPrintable(prices.join(u'|')));
        QVERIFY2(!prices.contains(QStringLiteral("+ 25")), qPrintable(prices.join(u'|')));
        int compoundParts = 0;
        for (QQuickItem *part : m_window->findAll(QStringLiteral("orderCompoundPart")))
            compoundParts += part->isVisible() ? 1 : 0;
        QCOMPARE(compoundParts, 1);
        // One divider between the two lines.
        int dividers = 0;
        for (QQuickItem *d : m_window->findAll(QStringLiteral("orderLineDivider")))
            dividers += d->isVisible() ? 1 : 0;
        QCOMPARE(dividers, 1);
    }

    // All price boxes share one width, that of the widest price. The middle line is the widest at
    // first, so its neighbours show whether they follow it when it grows and when it shrinks.
    void priceColumnTakesTheWidestAndMeasuresAgain()
    {
        AppContext context = orderContext(0);
        context.order->orderItems << line(product(QStringLiteral("A"), "1", "6"))
                                  << line(product(QStringLiteral("B"), "1", "1234567.5"))
                                  << line(product(QStringLiteral("C"), "1", "72"));
        di<ServiceAppContext>().setContext(context);
        QVERIFY(load());
        QTRY_VERIFY(controller()->isComplete());
        QList<QQuickItem *> boxes = visiblePriceBoxes();
        // The count is checked before boxes are taken by index below.
        QCOMPARE(boxes.size(), 3);
        const double widest = controller()->maxWidth();
        QVERIFY(widest > 70);
        QTRY_COMPARE(boxes.at(0)->width(), widest);
        QCOMPARE(boxes.at(2)->width(), widest);

        // An update with narrower prices measures again from 0 and completes lower.
        context.order->orderItems[1].primary.cost = Decimal(80);
        di<ServiceAppContext>().setContext(context);
        bumpRevision();
        // Checked before the event loop runs again: it proves that the update restarted the
        // measuring. Without it the wait below could pass on the result of the first build.
        QVERIFY(!controller()->isComplete());
        QTRY_VERIFY(controller()->isComplete());
        QVERIFY(controller()->maxWidth() < widest);
        // The boxes are looked up afresh because an update may replace the delegates, which would
        // leave the earlier pointers dangling.
        QTRY_COMPARE(visiblePriceBoxes().at(0)->width(), controller()->minWidth());
    }

    void scrollsToTheNewestLineAfterAnUpdate()
    {
        di<ServiceAppContext>().setContext(orderContext(40));
        QVERIFY(load());
        auto *list = m_window->find(QStringLiteral("orderList"));
        QVERIFY(list);
        // This also proves that 40 lines overflow the list, since a list that fits its view is
        // already at its end and the later check would mean nothing.
        QCOMPARE(list->property("atYEnd").toBool(), false); // the first build does not scroll
        di<ServiceAppContext>().setContext(orderContext(41));
        bumpRevision();
        QTRY_VERIFY(list->property("atYEnd").toBool());
    }

    void tilesAndServiceButtons()
    {
        AppContext context = orderContext(2);
        context.order->loyalty.bonusEarnEnabled = false;
        di<ServiceAppContext>().setContext(context);
        QVERIFY(load());
        QVERIFY(m_window->find(QStringLiteral("orderLoyaltyBlock"))->isVisible());
        QVERIFY(m_window->find(QStringLiteral("orderPromotionsTile"))->isVisible());
        QVERIFY(!m_window->find(QStringLiteral("orderBonusTile"))->isVisible());
        // The promotions tile alone takes the full width.
        QCOMPARE(m_window->find(QStringLiteral("orderPromotionsTile"))->width(),
                 m_window->find(QStringLiteral("orderLoyaltyBlock"))->width());

        context.order->loyalty.bonusEarnEnabled = true;
        di<ServiceAppContext>().setContext(context);
        // The home screen rebuilds the panel (a new revision) when the buttons toggle.
        m_window->root()->setProperty("showServiceButtons", true);
        // One update covers both changes above, the enabled bonus tile and the service buttons.
        bumpRevision();
        QVERIFY(m_window->find(QStringLiteral("orderBonusTile"))->isVisible());
        QTRY_COMPARE(text("orderBonusValue"), QStringLiteral("+ 1 500"));
        QVERIFY(m_window->find(QStringLiteral("orderServiceButtons"))->isVisible());
    }

    // What the guest reads must add up: 1 300 − 31.00 discount − 8.20 points = 1 260.80, and
    // the total's groups are not mistaken for its decimal point.
    void summaryTextsAddUp()
    {
        AppContext context = orderContext(0);
        context.order->orderItems << line(product(QStringLiteral("A"), "1", "1300"));
        context.order->discountAmount = Decimal(31);
        context.order->loyalty.orderPointsSpent = 8.2;
        // Without rounding the total keeps its two decimals. Under the context's own rule,
        // counterCountsFromThePreviousTotal() sees -120.5 shown as "-121".
        context.roundingRule = RoundingRule::none;
        di<ServiceAppContext>().setContext(context);
        QVERIFY(load());
        QCOMPARE(text("orderSummaryPoints"), QStringLiteral("8.20"));
        QCOMPARE(text("orderSummaryTotal"), QStringLiteral("1 260.80 ₽"));
    }

    void counterCountsFromThePreviousTotal()
    {
        AppContext context = orderContext(1); // 100 + 50 modifier - 150 discount - 120.5 points
        di<ServiceAppContext>().setContext(context);
        QVERIFY(load());
        QCOMPARE(text("orderSummaryTotal"), QStringLiteral("-121 ₽")); // shown at once
        // The new total is 5000 + 50 for the modifier, with nothing taken off: 5050.
        context.order->discountAmount = Decimal(0);
        context.order->loyalty.orderPointsSpent = 0;
        context.order->orderItems[0].primary.cost = Decimal(5000);
        // Every text the total shows on its way, in order.
        QQuickItem *total = m_window->find(QStringLiteral("orderSummaryTotal"));
        QVERIFY(total);
        // The spy must be in place before the update, or the first steps would be lost. The signal
        // is given as a string because the class of the Text item is private to Qt.
        QSignalSpy changes(total, SIGNAL(textChanged(QString)));
        QVERIFY(changes.isValid());
        di<ServiceAppContext>().setContext(context);
        bumpRevision();
        QTRY_COMPARE_WITH_TIMEOUT(text("orderSummaryTotal"), QStringLiteral("5.050 ₽"), 4000);
        QStringList shown;
        for (const QList<QVariant> &change : std::as_const(changes))
            shown << change.at(0).toString();

        // It counted up through amounts between the two, never back, and ended on the new one.
        QVERIFY2(shown.size() >= 3, qPrintable(shown.join(u'|')));
        QCOMPARE(shown.last(), QStringLiteral("5.050 ₽"));
        double previous = -121;
        for (const QString &step : std::as_const(shown)) {
            QString digits = step;
            // The point here separates groups of thousands, so it is removed before parsing:
            // "5.050 ₽" becomes 5050.
            digits.remove(QStringLiteral(" ₽")).remove(QLatin1Char('.'));
            bool ok = false;
            const double value = digits.toDouble(&ok);
            QVERIFY2(ok, qPrintable(step));
            // Equal neighbours are allowed; a step backwards or past 5050 is not. The first step
            // is compared with -121, the total shown before the update.
            QVERIFY2(value >= previous && value <= 5050, qPrintable(shown.join(u'|')));
            previous = value;
        }
        // A total that jumped straight to the end would have the final text as its first change.
        QVERIFY2(shown.first() != QStringLiteral("5.050 ₽"), qPrintable(shown.join(u'|')));
    }

    void absurdContextDrawsWithoutFreezing()
    {
        AppContext context = orderContext(0);
        context.order->number = QString();
        const QString longName(500, QChar(u'Щ'));
        // Even lines have an empty name and odd ones 500 letters. Two lines in three have a
        // negative price, and amounts have more decimals than a price can show.
        for (int i = 0; i < 10000; ++i) {
            context.order->orderItems << line(
                product(i % 2 ? longName : QString(), "0.123456", i % 3 ? "-99.999999" : "12.5"),
                { modifier(QString(), "-1", "-5"), modifier(longName, "1.000001", "0.5") });
        }
        context.order->discountAmount = Decimal(-50);
        context.order->loyalty.orderPointsSpent = -1.5;
        context.order->loyalty.orderPointsEarned = -10;
        di<ServiceAppContext>().setContext(context);
        QVERIFY(load());
        // 10000 lines must not mean 10000 delegates; the limit leaves room for those in view and a
        // few around them.
        QVERIFY(m_window->findAll(QStringLiteral("orderItem")).size() < 200); // drawn lazily
        bumpRevision();
        // The sum of these lines is negative: both figures keep their sign.
        QTRY_VERIFY2(text("orderSummaryTotal").startsWith(QLatin1Char('-')),
                     qPrintable(text("orderSummaryTotal")));
        QVERIFY2(text("orderSummarySum").startsWith(QLatin1Char('-')),
                 qPrintable(text("orderSummarySum")));
        QVERIFY(m_window->view()->isExposed());
    }
};

GS_TEST_MAIN(TestWidgetOrder)
#include "tst_WidgetOrder.moc"
