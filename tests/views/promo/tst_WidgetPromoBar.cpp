/*
 * Checks the promotion bar at three depths: calculations called directly on the model and layout
 * classes, a WidgetPromoBarModel driven by hand through its calls and signals, and QML loaded into
 * a window whose items or pixels are read back. A bar in QML gets its content through the shared
 * application context: setStore writes dishes and promotions there and the bar's model picks them
 * up. The preset, the display scale and the debug configuration are shared state too, so a test
 * sets them before it loads its QML or asks the layout classes. After loading, QTRY checks let the
 * event loop run, because pages, pictures and animations arrive later than the load call returns.
 * A slot ending in _data supplies the rows for the slot of the same name.
 */
#include "ContrastRatio.h"
#include "EventAppContextChanged.h"
#include "FailedImageFlow.h"
#include "GsQmlPlugins.h"
#include "HomeTestEnv.h"
#include "LayoutInspector.h"
#include "OrderLook.h"
#include "PlumeDesign.h"
#include "PromoLook.h"
#include "PromoNameLayout.h"
#include "ServiceDisplayScale.h"
#include "ServicePlumeBuildConfig.h"
#include "TestMain.h"
#include "TextStyleFont.h"
#include "ToolsEventBus.h"
#include "WidgetPromoBarModel.h"
#include "WidgetPromoModel.h"
#include "WidgetPromoName.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>

using namespace HomeTestEnv;

// Lets a test data column hold a TextItemType: QTest::addColumn and QFETCH in highlightColours
// pass it through the meta-type system. The macro specialises a template, so it stands at global
// scope and ahead of its first use.
Q_DECLARE_METATYPE(TextItemType)

// The promotion bar: which slides it shows and in which order, the page arithmetic of the
// endless show, where the cards of a page go, the promotion name (its items, fitted size and
// highlights), the highlight colours, failed pictures, and input far beyond the usual.
class TestWidgetPromoBar : public QObject
{
    Q_OBJECT

    static QList<Recommendation> dishes(int count)
    {
        // Names are numbered from 1, so a test can check the order or find a card by name: a count
        // of 3 gives Блюдо 1, Блюдо 2 and Блюдо 3. A count of 0 gives an empty list.
        QList<Recommendation> list;
        for (int i = 0; i < count; ++i) {
            Recommendation r;
            r.name = QStringLiteral("Блюдо %1").arg(i + 1);
            r.price = dec("450");
            list << r;
        }
        return list;
    }

    // Numbers the names from 1 like the dishes, and gives the same picture address to the whole
    // list. Tests that need one odd promotion overwrite that entry afterwards. Tags stay as
    // Promotion creates them, so a test that relies on having none clears them itself.
    static QList<Promotion> promotions(int count, const QString &imageUrl = QString())
    {
        QList<Promotion> list;
        for (int i = 0; i < count; ++i) {
            Promotion p;
            p.name = QStringLiteral("Акция %1").arg(i + 1);
            p.imageUrl = imageUrl;
            list << p;
        }
        return list;
    }

    // Replaces the context instead of adding to it: a fresh one is made and both lists are
    // assigned, so passing {} for one of them removes what an earlier call had put there.
    // followsTheContext relies on this when it goes from promotions to a lone dish.
    static void setStore(const QList<Recommendation> &recommendations,
                         const QList<Promotion> &promotionList)
    {
        AppContext context = orderContext(1);
        context.order->loyalty.recommendations = recommendations;
        context.order->loyalty.promotions = promotionList;
        // A model that already exists reacts inside this call: followsTheContext reads count()
        // right after it without running an event loop. Bars in a window still need a QTRY check
        // for the items they draw.
        di<ServiceAppContext>().setContext(context);
    }

    // Reads the text in two steps, from the item named promoIndicator to the object in its "model"
    // property and on to that object's "text". Without the item it returns a null string, so a
    // comparison fails with both values printed instead of dereferencing a null pointer.
    static QString indicatorText(Window &window)
    {
        QQuickItem *indicator = window.find("promoIndicator");
        return indicator
            ? indicator->property("model").value<QObject *>()->property("text").toString()
            : QString();
    }

    // The promotion page in the bar's frame on screen (not a page made off screen).
    static QQuickItem *promotionOnScreen(Window &window)
    {
        // Compares rectangles in scene coordinates, because the frame and the pages sit at
        // different depths of the item tree. Callers normally wrap a positive check in
        // QTRY_VERIFY, since a page turns up after the event loop has run.
        QQuickItem *frame = window.find("promoBarFrame");
        if (!frame || !frame->isVisible())
            return nullptr;
        const QRectF shown = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        for (QQuickItem *promo : window.findAll("widgetPromo")) {
            const QRectF rect
                = promo->mapRectToScene(QRectF(0, 0, promo->width(), promo->height()));
            // The centre decides, not an overlap: next to a frame from 0 to 400, a neighbour page
            // from 400 to 800 touches the edge but has its centre at 600. A page sliding in
            // therefore counts from half way on. The width check leaves out a page without a size,
            // whose centre is a single point that could lie in the frame.
            if (promo->isVisible() && rect.width() > 0 && shown.contains(rect.center()))
                return promo;
        }
        return nullptr;
    }

private slots:
    // Qt Test runs init before and cleanup after each call of a test slot, which means once per
    // data row, and cleanup also follows a check that returned early.
    void init() { HomeTestEnv::setUp(); }
    void cleanup() { HomeTestEnv::tearDown(); }

    // Dishes are cut into pages of up to four, a remainder gets a shorter page, and the promotions
    // follow one to a page. With 5 dishes and 2 promotions that is 4 + 1 cards and then two
    // promotions, so four slides; 7 dishes give 4 + 3.
    void slides_data()
    {
        QTest::addColumn<int>("dishCount");
        QTest::addColumn<int>("promotionCount");
        // "c4" a page of four cards, "p" a promotion.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("5 dishes, 2 promotions") << 5 << 2 << QStringList { "c4", "c1", "p", "p" };
        QTest::newRow("promotions only") << 0 << 3 << QStringList { "p", "p", "p" };
        QTest::newRow("dishes only, even") << 8 << 0 << QStringList { "c4", "c4" };
        QTest::newRow("dishes, short last page") << 7 << 1 << QStringList { "c4", "c3", "p" };
        // With nothing to show the list is empty, and the model built from it below has count 0,
        // start page 0 and index 0, which makes sure the arithmetic copes without a slide to
        // divide by.
        QTest::newRow("nothing") << 0 << 0 << QStringList {};
    }
    void slides()
    {
        QFETCH(int, dishCount);
        QFETCH(int, promotionCount);
        QFETCH(QStringList, expected);
        // Static, so the division into slides is checked here without a model, a timer or the
        // context; the model's own view of the same lists is checked further down.
        const auto items
            = WidgetPromoBarModel::initAllItems(dishes(dishCount), promotions(promotionCount));
        QStringList kinds;
        // Both counters run on across the slides. A dish or promotion that is left out, doubled or
        // swapped makes the next name differ from its number.
        int dish = 0;
        int promotion = 0;
        for (const auto &slide : items) {
            // A slide is either a promotion or a group of dishes. The presence of a promotion
            // tells which, and the group is read in the other case.
            if (slide.promotion) {
                kinds << QStringLiteral("p");
                QCOMPARE(slide.promotion->name, QStringLiteral("Акция %1").arg(++promotion));
            } else {
                kinds << QStringLiteral("c%1").arg(slide.group.size());
                for (const Recommendation &r : slide.group)
                    QCOMPARE(r.name, QStringLiteral("Блюдо %1").arg(++dish)); // in order
            }
        }
        // The names above are compared for slides that exist; this comparison also catches slides
        // that are missing or too many, since the loop would simply run less or more often.
        QCOMPARE(kinds, expected);

        // The model starts its show on the first slide at page n × 10.
        WidgetPromoBarModel model;
        model.setItems(dishes(dishCount), promotions(promotionCount));
        QCOMPARE(model.count(), int(expected.size()));
        // A start page that is a multiple of the slide count shows slide 0 and still has ten
        // rounds of pages before it. Four slides start at page 40, and 40 mod 4 is 0.
        QCOMPARE(model.initialPage(), int(expected.size()) * 10);
        QCOMPARE(model.currentIndex(), 0);
        // With two or more slides the pages must reach past the start page, or there would be
        // nothing to swipe on to. With a single slide the start page is 10 but the pager gets no
        // more than that, and with none both sides are 0, so the second comparison must be false.
        QCOMPARE(model.swipeable(), expected.size() > 1);
        QCOMPARE(model.pageCount() > model.initialPage(), expected.size() > 1);
    }

    // The page is a fraction while the bar slides. Half way still belongs to the old slide: 40.5
    // gives page 40 and slide 0, 40.51 gives page 41 and slide 1.
    void currentSlide_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("start") << 40.0 << 4 << 0;
        QTest::newRow("under half") << 40.5 << 4 << 0;
        QTest::newRow("past half") << 40.51 << 4 << 1;
        // Rounding comes before the remainder: 43.7 becomes 44, and 44 mod 4 is 0. Taking the
        // remainder of 43 instead would show the last slide.
        QTest::newRow("wraps") << 43.7 << 4 << 0;
        // In C++ the remainder of -1 by 4 is -1, which is no valid index, so the result has to be
        // brought back into 0 to 3. Page -1 is the slide before the first, index 3.
        QTest::newRow("negative") << -1.0 << 4 << 3;
        // A count of 0 must not reach the remainder, and not-a-number must not reach a conversion
        // to int, where the result is undefined. Both give slide 0.
        QTest::newRow("no slides") << 3.0 << 0 << 0;
        QTest::newRow("not a number") << qQNaN() << 4 << 0;
    }
    void currentSlide()
    {
        QFETCH(double, page);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(WidgetPromoBarModel::indexForPage(page, count), expected);
    }

    // The page each row starts from decides whether a tick sends one signal or two. From 40 with
    // four slides the show jumps to 40 mod 4 = 0 and animates to 1.
    void autoAdvance_data()
    {
        QTest::addColumn<double>("page");
        QTest::addColumn<int>("jump"); // -1: none
        QTest::addColumn<int>("target");
        // n = 4: past n the show jumps back (without animation) before it moves on.
        QTest::newRow("start page") << 40.0 << 0 << 1;
        // 6 is past 4, so the show first jumps to 6 mod 4 = 2, which is the same slide, and then
        // animates to 3.
        QTest::newRow("past n") << 6.0 << 2 << 3;
        // The limit itself does not count as past n: from 4 the show goes straight on to 5. The
        // following tick, starting from 5, would be the one that jumps, to page 1.
        QTest::newRow("at n") << 4.0 << -1 << 5;
        QTest::newRow("below n") << 2.0 << -1 << 3;
        // Caught between two slides, the show counts on from page 3 and animates to 4, a whole
        // page, so it does not stay stuck at a fraction.
        QTest::newRow("mid slide") << 3.4 << -1 << 4;
    }
    void autoAdvance()
    {
        QFETCH(double, page);
        QFETCH(int, jump);
        QFETCH(int, target);
        WidgetPromoBarModel model;
        // Five dishes make two pages and the two promotions two more, the four slides that the
        // rows count on.
        model.setItems(dishes(5), promotions(2));
        QCOMPARE(model.timerInterval(), 6000);
        // Filling the model is enough to start the wait; nothing here calls startAutoScroll.
        QVERIFY(model.isTimerActive());
        // Stands in for the view, which reports its page while it moves. It comes before the spies
        // are made, so signals set off by the new page are not counted as part of the tick.
        model.onPageChanged(page);
        QSignalSpy jumps(&model, &WidgetPromoBarModel::jumpRequested);
        QSignalSpy animations(&model, &WidgetPromoBarModel::animateRequested);
        // Called directly, so the row takes no six seconds and no timer can add a second step in
        // between.
        model.tick();
        QCOMPARE(jumps.size(), jump < 0 ? 0 : 1);
        if (jump >= 0)
            QCOMPARE(jumps.first().first().toInt(), jump);
        QCOMPARE(animations.size(), 1);
        QCOMPARE(animations.first().at(0).toInt(), target);
        // The second argument is the length of the slide in milliseconds, written out here as a
        // number, so a changed constant shows up as a failure.
        QCOMPARE(animations.first().at(1).toInt(), 500);
        // A disposed bar does nothing.
        model.dispose();
        model.tick();
        QCOMPARE(animations.size(), 1);
        QVERIFY(!model.isTimerActive());
    }

    // Rows are written as card indexes from top to bottom with a bar between them: "2|01" is card
    // 2 above cards 0 and 1. The first two cards stay at the bottom once a third arrives.
    void placement_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("rows"); // top to bottom
        QTest::addColumn<bool>("ghost");
        QTest::addColumn<bool>("single");
        QTest::newRow("1") << 1 << "0" << false << true;
        // Two cards are the one case with a ghost row; on screen such a page keeps its cards in
        // the upper half, which drawnPlacement checks. A page of one card is marked single
        // instead.
        QTest::newRow("2") << 2 << "01" << true << false;
        QTest::newRow("3") << 3 << "2|01" << false << false;
        QTest::newRow("4") << 4 << "23|01" << false << false;
    }
    void placement()
    {
        QFETCH(int, count);
        QFETCH(QString, rows);
        QFETCH(bool, ghost);
        QFETCH(bool, single);
        const auto placement = WidgetPromoBarModel::placeCards(count);
        // Turns the nested lists into one string, so a single comparison covers the number of
        // rows, their order and the order within each. Indexes stay below four here, so one digit
        // per card is unambiguous.
        QStringList written;
        for (const QList<int> &row : placement.rows) {
            QString text;
            for (int i : row)
                text += QString::number(i);
            written << text;
        }
        QCOMPARE(written.join(QLatin1Char('|')), rows);
        QCOMPARE(placement.ghostRow, ghost);
        QCOMPARE(placement.single, single);
    }

    // Cards drawn in a real window: bottom-up rows, the two-card page in the upper half.
    void drawnPlacement_data()
    {
        // Starts at two cards, because the checks compare the place of the first card with that of
        // the second.
        QTest::addColumn<int>("count");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("4") << 4;
    }
    void drawnPlacement()
    {
        QFETCH(int, count);
        setPreset(QStringLiteral("basic"));
        // Filled before the QML loads, so the bar finds its dishes when it is built. Up to four
        // dishes make one slide, and the window then holds just that page's cards.
        setStore(dishes(count), {});
        Window window(QSize(500, 500));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\nWidgetPromoBar {}\n"));
        // Waits for the exact number, because the cards are created while the event loop runs, and
        // the places read below are of use only once the whole page is there.
        QTRY_COMPARE(int(window.findAll("widgetRecommendation").size()), count);
        QMap<QString, QRectF> byName;
        for (QQuickItem *card : window.findAll("widgetRecommendation")) {
            const QString name
                = card->property("model").value<QObject *>()->property("displayName").toString();
            // The key is in lower case, so the lookup works whether or not the design shows dish
            // names in capitals.
            byName.insert(name.toLower(), card->mapRectToScene(card->boundingRect()));
        }
        const QRectF first = byName.value(QStringLiteral("блюдо 1"));
        const QRectF second = byName.value(QStringLiteral("блюдо 2"));
        // QMap::value gives an empty rectangle for a name that was not found, and two empty ones
        // would have equal tops. This check keeps the comparisons after it from passing that way.
        QVERIFY(first.width() > 0);
        QCOMPARE(first.top(), second.top());
        QVERIFY(first.left() < second.left());
        // Scene y grows downwards, so "above" means a smaller bottom than the other card's top.
        // The third card is at the left of the upper row both with three cards (2 over 0 1) and
        // with four (2 3 over 0 1), so the same two checks serve both rows.
        if (count >= 3) {
            const QRectF third = byName.value(QStringLiteral("блюдо 3"));
            QVERIFY(third.bottom() < first.top()); // the first pair is the bottom row
            QCOMPARE(third.left(), first.left()); // a lone card keeps to the left
        }
        QQuickItem *page = window.find("promoCardsPage");
        const QRectF pageRect = page->mapRectToScene(page->boundingRect());
        if (count == 2) // the upper half of the card area
            QVERIFY(first.bottom() < pageRect.top() + pageRect.height() / 2);
    }

    // Steps a seven-slide show by calling tick and watches the view follow: the model asks for a
    // page, the pager animates there and reports back, and the indicator changes with the reported
    // page.
    void indicatorUnderControlledClock()
    {
        setPreset(QStringLiteral("basic"));
        setStore({}, promotions(7));
        Window window(QSize(400, 500));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\nWidgetPromoBar {}\n"));
        auto *vm = window.root()->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        // Compared without waiting: the bar reads the context that is already there while it is
        // being built.
        QCOMPARE(vm->count(), 7);
        // The indicator counts from 1, so index 0 reads as 1.
        QCOMPARE(indicatorText(window), QStringLiteral("1 / 7"));
        // The 6-second timer is the model's; one tick is what it does when it fires.
        QVERIFY(vm->isTimerActive());
        // The show stands at page 70, past 7, so this tick jumps to page 0 and animates to 1. That
        // is why the page awaited below is 1 and not 71.
        vm->tick();
        QTRY_COMPARE(indicatorText(window), QStringLiteral("2 / 7"));
        // The indicator already changes once the slide is past half way. Waiting for the whole
        // page number makes sure the animation has ended before the next tick picks its start.
        QTRY_COMPARE(vm->page(), 1.0);
        // The arrival restarted the wait: a full interval lies ahead again.
        QVERIFY(vm->isTimerActive());
        // Page 1 is below 7, so this tick goes on to page 2 without a jump.
        vm->tick();
        QTRY_COMPARE(indicatorText(window), QStringLiteral("3 / 7"));
    }

    // A lone promotion turns the endless show off: the pager has one page instead of a long run of
    // them, and it does not react to swipes.
    void singleSlide()
    {
        setPreset(QStringLiteral("basic"));
        setStore({}, promotions(1));
        Window window(QSize(400, 500));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\nWidgetPromoBar {}\n"));
        auto *vm = window.root()->property("viewModel").value<WidgetPromoBarModel *>();
        QQuickItem *pager = window.find("promoPages");
        QVERIFY(vm && pager);
        QCOMPARE(pager->property("interactive").toBool(), false);
        QCOMPARE(pager->property("count").toInt(), 1);
        // Either way of taking the indicator off the screen is accepted, hiding it or giving it no
        // width.
        QVERIFY(!window.find("promoIndicator")->isVisible()
                || window.find("promoIndicator")->width() == 0);
        QVERIFY(vm->isSinglePromotion());
    }

    // The name's markup is settled in getNameText: breaks are decoded, a leading promo code gets a
    // line of its own, and the line limit is applied to the result.
    void nameText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("text");
        // The break goes after the blank that follows the closing marker, so that blank stays at
        // the end of the first line. The markers are kept, since the division into items still
        // needs them.
        QTest::newRow("leading promo code")
            << "!code!SALE!code! Скидка 10%" << 3 << "!code!SALE!code! \nСкидка 10%";
        // A code with nothing between its markers is dropped along with the blanks around it, so
        // the name does not begin with an empty line.
        QTest::newRow("empty code, blanks") << "  !code!!code!Суп дня" << 3 << "Суп дня";
        // In the C++ literal the first break is a backslash and an n, two characters, and the
        // second a slash and an n. Both spellings turn into a real line break.
        QTest::newRow("escaped breaks") << "A\\nB/nC" << 3 << "A\nB\nC";
        // Four lines with a limit of two keep the first two, and the break after the second goes
        // as well. A limit of 0 means no limit, as the next row shows.
        QTest::newRow("cut to max lines") << "A/nB/nC/nD" << 2 << "A\nB";
        QTest::newRow("no limit") << "A/nB/nC/nD" << 0 << "A\nB\nC\nD";
        // A code in the middle of the name gets no break; the text comes back as it was.
        QTest::newRow("code not at start")
            << "Код !code!X!code! здесь" << 3 << "Код !code!X!code! здесь";
    }
    void nameText()
    {
        QFETCH(QString, name);
        QFETCH(int, maxLines);
        QFETCH(QString, text);
        Promotion promotion;
        promotion.name = name;
        QCOMPARE(promotion.getNameText(maxLines), text);
    }

    // Follows a marked name into its items: each piece has a type taken from its markers, and the
    // markers are gone from the text. Unmarked text between two marked pieces is an item of its
    // own.
    void nameItems()
    {
        Promotion promotion;
        promotion.name = QStringLiteral("!code!SALE!code! Скидка @GENERAL@10%@GENERAL@");
        const QList<TextItem> items = PromoNameLayout::getNameTextItems(promotion, 3);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).type, TextItemType::promocode);
        QCOMPARE(items.at(0).text, QStringLiteral("SALE"));
        // The break comes right after the blank that follows the code.
        QCOMPARE(items.at(1).type, TextItemType::text);
        QCOMPARE(items.at(1).text, QStringLiteral(" \nСкидка "));
        QCOMPARE(items.at(2).type, TextItemType::general);
        QCOMPARE(items.at(2).text, QStringLiteral("10%"));
    }

    // Whether a kind of highlight is drawn depends on the preset: plain_2 has a colour in basic
    // and none in classic, while dark_2 has one in classic and none in basic. A new kind or preset
    // needs a row for each side of such a choice.
    void highlightColours_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<TextItemType>("kind");
        QTest::addColumn<QString>("key"); // empty: transparent
        QTest::newRow("basic plain_2") << "basic" << TextItemType::plain_2 << "plain_2";
        QTest::newRow("classic plain_2") << "classic" << TextItemType::plain_2 << "";
        QTest::newRow("modern general") << "modern" << TextItemType::general << "general";
        QTest::newRow("classic dark_2") << "classic" << TextItemType::dark_2 << "dark_2";
        QTest::newRow("basic dark_2") << "basic" << TextItemType::dark_2 << "";
        QTest::newRow("modern superdark") << "modern" << TextItemType::superdark << "";
        QTest::newRow("classic superdark") << "classic" << TextItemType::superdark << "superdark";
        // The colour key is not the spelling of the enumerator: generalV2 looks up "general_v2".
        QTest::newRow("basic generalV2") << "basic" << TextItemType::generalV2 << "general_v2";
        QTest::newRow("modern secondaryV2") << "modern" << TextItemType::secondaryV2 << "";
        QTest::newRow("basic tertiary") << "basic" << TextItemType::tertiary << "";
        QTest::newRow("modern tertiary") << "modern" << TextItemType::tertiary << "tertiary";
        QTest::newRow("classic green") << "classic" << TextItemType::green << "";
        QTest::newRow("modern green") << "modern" << TextItemType::green << "green";
        QTest::newRow("classic hint") << "classic" << TextItemType::hint << "hint";
        QTest::newRow("basic hint") << "basic" << TextItemType::hint << "";
        // The promo code has no highlight behind it in basic; its letters carry the colour
        // instead, as promoCodeReadsOnItsBackdrop checks.
        QTest::newRow("promo code") << "basic" << TextItemType::promocode << "";
    }
    void highlightColours()
    {
        QFETCH(QString, preset);
        QFETCH(TextItemType, kind);
        QFETCH(QString, key);
        // Has to come before getColor, which is given the kind alone and depends on the preset in
        // force. colorKeyFor takes the variant as an argument: 0 for basic, 1 for classic, 2 for
        // modern.
        setPreset(preset);
        const int variant = preset == QLatin1String("basic") ? 0
            : preset == QLatin1String("classic")             ? 1
                                                             : 2;
        QCOMPARE(PromoNameLayout::colorKeyFor(kind, variant), key);
        const QColor colour = PromoNameLayout::getColor(kind);
        // For a kind without a key the alpha counts and not the colour, because a fully
        // transparent colour may still carry red, green and blue values.
        if (key.isEmpty())
            QCOMPARE(colour.alpha(), 0);
        else
            QCOMPARE(colour, di<PlumeDesign>().color(key));
    }

    // The promo code takes "general", which in modern dark (490606) barely shows on the shade
    // the name stands on; it is taken lighter until it reads, and so is the first tag's text. Where
    // the name stands on the picture (basic, classic) there is nothing known to measure against:
    // the design's colour.
    void promoCodeReadsOnItsBackdrop_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        // True where the name stands on a shade of known colour, which in these rows means the
        // modern preset.
        QTest::addColumn<bool>("measured");
        QTest::newRow("modern dark") << "modern"
                                     << "dark" << true;
        QTest::newRow("modern light") << "modern"
                                      << "light" << true;
        QTest::newRow("basic dark") << "basic"
                                    << "dark" << false;
        QTest::newRow("classic light") << "classic"
                                       << "light" << false;
    }
    void promoCodeReadsOnItsBackdrop()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(bool, measured);
        setPreset(preset, theme);
        Promotion promotion;
        promotion.name = QStringLiteral("!code!SALE10!code! скидка");
        // The style is made from the promotion itself, because it depends on the name: the modern
        // preset sets a long name smaller.
        const auto style = PromoNameLayout::styleFor(promotion);
        const QList<TextSpan> spans = PromoNameLayout::spansFor(
            PromoNameLayout::getNameTextItems(promotion, PromoNameLayout::maxLinesForVariant()),
            style);
        // Looked up by type and not by position, so the check holds however the rest of the name
        // is divided.
        const auto code = std::find_if(spans.cbegin(), spans.cend(), [](const TextSpan &span) {
            return span.type == TextItemType::promocode;
        });
        QVERIFY(code != spans.cend());
        QCOMPARE(code->text, QStringLiteral("SALE10"));
        const QColor general = di<PlumeDesign>().color(QStringLiteral("general"));
        // The modern page draws its shade in the colour the name is measured against.
        WidgetPromoModel page;
        // Compares two truth values, so it also demands that the backdrop differs from the shade
        // in basic and classic, not just that they match in modern.
        QCOMPARE(PromoLook::textBackdrop() == page.shadeColor(), measured);
        // Without a known backdrop there is no contrast to compute, so the colour must be the
        // design's, untouched, and the row ends here.
        if (!measured) {
            QCOMPARE(code->color, general);
            return;
        }
        const QColor shade = page.shadeColor();
        // Guards the point of the dark row: if "general" were readable on the shade as it is, the
        // checks below would pass without a colour having been adjusted.
        if (theme == QLatin1String("dark"))
            QVERIFY(contrastRatio(general, shade) < 3.0); // what the guest could not read
        QVERIFY2(contrastRatio(code->color, shade) >= 3.0, qPrintable(code->color.name()));
        // The colour is changed only where it has to be: one that already reaches 3 to 1 comes
        // through as designed.
        if (contrastRatio(general, shade) >= 3.0)
            QCOMPARE(code->color, general);
        // The rest of the name reads there too, and so do the tags below it, which have no
        // fill of their own (the first one is "general" too).
        for (const TextSpan &span : spans)
            QVERIFY2(contrastRatio(span.color, shade) >= 3.0, qPrintable(span.text));
        const auto tags
            = WidgetPromoModel::tagsFor({ QStringLiteral("Новинка"), QStringLiteral("Хит") });
        QCOMPARE(tags.size(), 2);
        // The tag's border keeps the plain "general"; the adjustment applies to the text colour
        // alone.
        QCOMPARE(tags.at(0).border, general);
        for (const auto &tag : tags)
            QVERIFY2(contrastRatio(tag.textColor, shade) >= 3.0, qPrintable(tag.text));
    }

    // The boxes go from roomy to impossible. The 40-letter word has no blank to wrap at, and 2000
    // letters in 100 by 40 are there for a search that may end at its lower limit without a fit.
    void fitting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("short, roomy") << "Суп" << QSizeF(400, 300);
        QTest::newRow("long, narrow") << "Большая летняя распродажа всего меню" << QSizeF(200, 120);
        QTest::newRow("one long word") << QString(40, QChar(0x0416)) << QSizeF(150, 150);
        QTest::newRow("hopeless") << QString(2000, QLatin1Char('w')) << QSizeF(100, 40);
    }
    // Runs the size search directly, checks its answer against the fitting test on both sides, and
    // then lets a drawn WidgetPromoName solve the same box and compares the two.
    void fitting()
    {
        QFETCH(QString, name);
        QFETCH(QSizeF, box);
        setPreset(QStringLiteral("basic"));
        Promotion promotion;
        promotion.name = name;
        const auto style = PromoNameLayout::styleFor(promotion);
        const auto spans
            = ToolsRichText::buildSpans(PromoNameLayout::getNameTextItems(promotion, 3),
                                        style.style, di<PlumeDesign>().upperCase());
        // The full size of the name, which is the upper end of the search; half of it is the lower
        // end.
        const double s = *style.style.fontSize;
        const double size = PromoNameLayout::_calculateFontSize(spans, box, style.style, 3, s / 2,
                                                                s, style.alignment);
        // The lower bound is rounded down because the search may settle on a whole size: with a
        // full size of 25 the half is 12.5, and 12 is still accepted.
        QVERIFY(size >= std::floor(s / 2) && size <= s);
        // The fitting test takes a scale relative to the style's size and not a size, hence the
        // division by s.
        const bool fits = PromoNameLayout::_checkTextFits(spans, style.style, 3, box,
                                                          style.alignment, size / s);
        // At the lower limit no fit is promised, since the search stops there even when the text
        // is still too large. Above it the size must be one that fits.
        if (size > std::floor(s / 2)) {
            // Found: it fits, and one size more would not (unless it is the whole size).
            QVERIFY(fits);
            if (size < s)
                QVERIFY(!PromoNameLayout::_checkTextFits(spans, style.style, 3, box,
                                                         style.alignment, (size + 1) / s));
        }

        // Drawn: never more lines than allowed, never taller than the box when it fits.
        Window window(QSize(int(box.width()), int(box.height())));
        // The window has the size of the box and the item the same three-line limit, so the drawn
        // item faces the problem solved above. The boxes have whole sides, so the conversion to
        // int loses nothing.
        QVERIFY(window.load(QStringLiteral("import QtQuick\nimport GuestScreen.Promo\n"
                                           "WidgetPromoName { maxLines: 3 }\n")
                                .toUtf8()));
        auto *item = qobject_cast<WidgetPromoName *>(window.root());
        QVERIFY(item);
        item->setName(name);
        // Must be the very same size: the item and the direct call may not go different ways.
        QCOMPARE(item->fittedSize(), size);
        QVERIFY(item->lineCount() <= 3);
        // For a name that does not fit even at the smallest size, the line limit checked above is
        // the one promise left.
        if (fits)
            QVERIFY(item->contentHeight() <= box.height());
    }

    // Eight characters are the last length that keeps the full size; the ninth takes 2 units off.
    // The exclamation marks bring the six-letter word to exactly 8 and 9.
    void modernLongName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("reduction");
        QTest::newRow("8 characters") << "Скидка!!" << 0.0;
        QTest::newRow("9 characters") << "Скидка!!!" << 2.0;
    }
    void modernLongName()
    {
        QFETCH(QString, name);
        QFETCH(double, reduction);
        setPreset(QStringLiteral("modern"));
        Promotion promotion;
        promotion.name = name;
        const double base = di<PlumeDesign>().fontSize(QStringLiteral("basic"));
        const double scale = di<ServicePlumeDesign>().fontScale();
        // The reduction is in design units and grows with the font scale: at a scale of 1.5, a
        // name of 9 characters is 3 smaller. A reduction left unscaled would be too weak on a
        // large display.
        QCOMPARE(*PromoNameLayout::styleFor(promotion).style.fontSize, base - reduction * scale);
        // The modern name is limited to two lines, which is also what promoCodeReadsOnItsBackdrop
        // gets when it asks for the variant's limit.
        QCOMPARE(PromoNameLayout::maxLinesForVariant(), 2);
    }

    // The modern name box is as tall as its fitted name, so the tags follow the name: a short
    // name and a long one give boxes of different heights, each holding its whole text.
    void modernNameBoxFollowsTheName()
    {
        setPreset(QStringLiteral("modern"), QStringLiteral("dark"));
        // Wide enough for both 344-wide pages side by side, so the two are laid out under the same
        // preset and scale.
        Window window(QSize(700, 344));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\n"
                            "Row {\n"
                            "  WidgetPromo { objectName: 'shortPage'; width: 344; height: 344;\n"
                            "    promotion: ({ name: 'Лето', tags: ['Новинка'], imageUrl: '' }) }\n"
                            "  WidgetPromo { objectName: 'longPage'; width: 344; height: 344;\n"
                            "    promotion: ({ name: 'Летнее меню',\n"
                            "                  tags: ['Новинка'], imageUrl: '' }) } }\n"));
        // Distances in the design are multiplied by this factor, so the 10 and the 30 below hold
        // at other display scales too.
        const double sh = di<ServiceDisplayScale>().heightFactor();
        QList<double> heights;
        QList<int> lineCounts;
        // The order matters: the lists filled here are read by position after the loop, the short
        // page first.
        for (const char *pageName : { "shortPage", "longPage" }) {
            QQuickItem *page = window.find(QString::fromLatin1(pageName));
            QVERIFY(page);
            WidgetPromoName *name = nullptr;
            // A page can hold more than one WidgetPromoName; the visible one is the name that is
            // drawn.
            for (auto *candidate : page->findChildren<WidgetPromoName *>())
                if (candidate->isVisible())
                    name = candidate;
            QVERIFY(name);
            QTRY_VERIFY(name->lineCount() > 0);
            QVERIFY(name->height() > 0);
            // The box takes its height from the text. Half a unit is allowed for rounding.
            QVERIFY(std::abs(name->height() - name->contentHeight()) < 0.5);
            // Each line's step lies in the box (a glyph box taller than the style's line
            // height is centred on its step).
            const QList<QRectF> lines = name->lineRects();
            QCOMPARE(int(lines.size()), name->lineCount());
            for (int i = 0; i < lines.size(); ++i) {
                // The content height is shared out evenly among the lines, and each line's centre
                // must lie in the middle of its share. With a height of 60 and two lines the step
                // is 30 and the centres are at 15 and 45.
                const double step = name->contentHeight() / lines.size();
                QVERIFY2(std::abs(lines.at(i).center().y() - (i + 0.5) * step) < 1, pageName);
            }
            // The tags come 10 below the name and stay on the page.
            QQuickItem *tags = nullptr;
            // Searched among this page's children, because a search of the whole window could
            // return the tags of the other page.
            for (auto *candidate : page->findChildren<QQuickItem *>())
                if (candidate->objectName() == QLatin1String("promoModernTags"))
                    tags = candidate;
            QVERIFY(tags);
            // Both edges are taken in the page's coordinates, since the name and the tags may have
            // different parents.
            const double nameBottom = name->mapToItem(page, QPointF(0, name->height())).y();
            const double tagsTop = tags->mapToItem(page, QPointF(0, 0)).y();
            QVERIFY(std::abs(tagsTop - (nameBottom + 10 * sh)) < 0.5);
            // The lowest edge of the tags keeps at least 30 design units clear of the bottom of
            // the page, with half a unit for rounding.
            QVERIFY(tagsTop + tags->height() <= page->height() - 30 * sh + 0.5);
            heights << name->height();
            lineCounts << name->lineCount();
        }
        // Makes sure the two names really differ in lines. If the longer one fitted on one line,
        // equal heights would be correct and the comparison below would mean nothing.
        QCOMPARE(lineCounts, (QList<int> { 1, 2 }));
        QVERIFY2(heights.at(1) > heights.at(0) + 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(heights.at(0)).arg(heights.at(1))));
    }

    void highlightOffsets_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("dh");
        QTest::newRow("Pragmatica") << "Pragmatica" << 11.0 << -18.0;
        QTest::newRow("Helsa Display") << "Helsa Display" << 11.0 << -18.0;
        QTest::newRow("other") << "Roboto" << 0.0 << 0.0;
    }
    void highlightOffsets()
    {
        QFETCH(QString, family);
        QFETCH(double, dy);
        QFETCH(double, dh);
        setPreset(QStringLiteral("basic"));
        // The coloured word occurs twice: only the first occurrence is highlighted.
        const QList<TextItem> items
            = ToolsRichText::parse(QStringLiteral("Суп @GENERAL@дня@GENERAL@ и ещё суп дня"));
        // The text is laid out in Roboto in each row, while the family under test is handed to
        // highlights as a name. The offsets can thus be checked without that font being installed.
        TextStyle style = TextStyle::make(QStringLiteral("Roboto"), 20, std::nullopt, 1.0);
        const auto spans = ToolsRichText::buildSpans(items, style, false);
        // The markers are gone from this text, so positions in it match the cursor positions of
        // the layout. The marked word stands at 4 to 7, after the three letters of the first word
        // and a blank.
        const QString plain = PromoNameLayout::plainText(spans);
        QCOMPARE(plain, QStringLiteral("Суп дня и ещё суп дня"));
        auto layout = PromoNameLayout::layout(spans, style, 1.0, Qt::AlignLeft, 1000, 3);
        const auto boxes = PromoNameLayout::highlights(items, plain, *layout, family);
        QCOMPARE(boxes.size(), 1);
        const QTextLine line = layout->lineAt(0);
        // The highlight reaches 6 beyond the word on either side: the left edge moves back by 6
        // and the width grows by 12.
        QCOMPARE(boxes.first().rect.left(), line.cursorToX(4) - 6);
        QCOMPARE(boxes.first().rect.width(), line.cursorToX(7) - line.cursorToX(4) + 12);
        QCOMPARE(boxes.first().rect.top(), line.y() + dy);
        QCOMPARE(boxes.first().rect.height(), line.height() + dh);
        QCOMPARE(boxes.first().color, di<PlumeDesign>().color(QStringLiteral("general")));
    }

    // The columns hold colour keys, not colours, so the rows stay valid when a theme changes its
    // shades. An empty fill key sends the row to the border checks, and an empty tone key skips
    // the tone.
    void promotionLooks_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("firstFill");
        QTest::addColumn<QString>("otherFill");
        QTest::addColumn<QString>("otherText");
        QTest::addColumn<QString>("toneBase");
        QTest::addColumn<QString>("toneGradient");
        QTest::newRow("basic") << "basic"
                               << "light"
                               << "general"
                               << "basic_3"
                               << "basic_1"
                               << ""
                               << "";
        QTest::newRow("classic light") << "classic"
                                       << "light"
                                       << "general"
                                       << "basic_3"
                                       << "basic_2"
                                       << "basic_1"
                                       << "basic_1";
        QTest::newRow("classic dark") << "classic"
                                      << "dark"
                                      << "general"
                                      << "basic_3"
                                      << "basic_2"
                                      << "plain_1"
                                      << "basic_3";
        QTest::newRow("modern") << "modern"
                                << "light"
                                << ""
                                << ""
                                << "secondary"
                                << ""
                                << "";
    }
    void promotionLooks()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, firstFill);
        QFETCH(QString, otherFill);
        QFETCH(QString, otherText);
        QFETCH(QString, toneBase);
        QFETCH(QString, toneGradient);
        setPreset(preset, theme);
        const auto c = [](const QString &key) {
            return di<PlumeDesign>().color(key);
        };
        const auto tags = WidgetPromoModel::tagsFor(
            { QStringLiteral("Новинка"), QStringLiteral("Хит"), QString(200, QLatin1Char('t')) });
        QCOMPARE(tags.size(), 3);
        // Basic and classic fill their tags, the first in its own colour. Modern tags have a
        // border instead, "general" for the first and "secondary" for the second.
        if (!firstFill.isEmpty()) {
            QCOMPARE(tags.at(0).fill, c(firstFill));
            QCOMPARE(tags.at(1).fill, c(otherFill));
        } else {
            QCOMPARE(tags.at(0).border, c(QStringLiteral("general")));
            QCOMPARE(tags.at(1).border, c(QStringLiteral("secondary")));
        }
        QCOMPARE(tags.at(1).textColor, c(otherText));
        // A filled tag's text reads on its fill.
        for (const auto &tag : tags) {
            // Tags without a fill are left out, having no background of their own to measure;
            // textOverTheFreeTop looks at those on the page. The 1e-6 accepts a ratio that lands
            // on 3.0 and is rounded just below it.
            if (tag.fill.alpha() > 0)
                QVERIFY2(contrastRatio(tag.textColor, tag.fill) >= 3.0 - 1e-6,
                         qPrintable(tag.textColor.name() + " on " + tag.fill.name()));
        }
        // A 200-character tag is cut: a one-line row never shows that much.
        QVERIFY(tags.at(2).text.size() <= WidgetPromoModel::kMaxTagChars);
        // The tone over the picture is checked for classic, the one preset whose rows name its
        // colours.
        if (!toneBase.isEmpty()) {
            WidgetPromoModel model;
            QCOMPARE(model.toneBaseColor(), c(toneBase));
            QCOMPARE(model.toneGradientColor(), c(toneGradient));
        }
    }

    // Promotion pages have round corners (none in the modern variant): outside the arc the
    // panel behind the bar shows, inside it the page. Read from the drawn window.
    void roundedCorners_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        // Text put into the design JSON right after the theme, which is why a row that uses it
        // starts with a comma.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<double>("radius");
        QTest::newRow("basic light") << "basic"
                                     << "light"
                                     << "" << 16.0;
        QTest::newRow("basic dark") << "basic"
                                    << "dark"
                                    << "" << 16.0;
        QTest::newRow("classic light") << "classic"
                                       << "light"
                                       << "" << 16.0;
        QTest::newRow("classic dark") << "classic"
                                      << "dark"
                                      << "" << 16.0;
        // A radius from the configuration replaces the usual 16.
        QTest::newRow("basic, configured radius") << "basic"
                                                  << "light"
                                                  << R"(,"rounded_card":30)" << 30.0;
        QTest::newRow("modern light") << "modern"
                                      << "light"
                                      << "" << 0.0;
        QTest::newRow("modern dark") << "modern"
                                     << "dark"
                                     << "" << 0.0;
    }
    void roundedCorners()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QString, extra);
        QFETCH(double, radius);
        // Writes the design as JSON instead of calling setPreset, because one row adds a key of
        // its own.
        ScreenTest::setDesign(QStringLiteral(R"({"preset":"%1","color_theme":"%2"%3})")
                                  .arg(preset, theme, extra)
                                  .toUtf8());
        QTemporaryDir dir;
        QImage source(600, 600, QImage::Format_RGB32);
        // A red unlike both the panel and the green backdrop, so a pixel tells by its colour which
        // of the three it belongs to.
        source.fill(QColor(0xD0, 0x30, 0x30));
        const QString path = dir.filePath(QStringLiteral("promo.png"));
        QVERIFY(source.save(path));
        // Two promotions make the show endless, so pages beside the visible one exist as well, and
        // the slide on screen has to be picked out below.
        setStore({}, promotions(2, QUrl::fromLocalFile(path).toString()));

        Window window(QSize(400, 500));
        // A backdrop unlike any panel: the corners must be painted in the panel's colour.
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\n"
                            "Rectangle { color: '#10FF10'\n"
                            "  WidgetPromoBar { anchors.fill: parent } }\n"));
        auto *vm
            = window.find("widgetPromoBar")->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        // The radius is scaled with the font factor; the probes further down use the scaled value,
        // since they count in pixels of the window.
        const double scaled = radius * di<ServiceDisplayScale>().fontFactor();
        QCOMPARE(vm->cornerRadius(), scaled);
        QTRY_VERIFY(window.find("promoPicture") && window.find("promoPicture")->isVisible());
        // The slide on screen.
        QQuickItem *slide = nullptr;
        // The lambda is evaluated again on each try. It accepts a slide that lies wholly within
        // the 400-wide window, with half a unit for rounding, which rules out the neighbours to
        // the left and right.
        QTRY_VERIFY([&] {
            for (QQuickItem *item : window.findAll("promoSlide")) {
                const QPointF at = item->mapToScene(QPointF(0, 0));
                if (item->isVisible() && at.x() >= 0 && at.x() + item->width() <= 400 + 0.5)
                    slide = item;
            }
            return slide != nullptr;
        }());
        // Being visible is not enough: until loading has finished the item has no picture to draw,
        // and the grab would show what lies behind it.
        QTRY_VERIFY(window.find("promoPicture")->property("status").toInt() == 1); // Ready
        const QImage image = window.view()->grabWindow();
        const QRectF box = slide->mapRectToScene(QRectF(0, 0, slide->width(), slide->height()));
        const QRgb panel = di<PlumeDesign>().color(QStringLiteral("basic_2")).rgb();
        // Rounds down to the pixel that contains the point and drops the alpha byte, so colours
        // are compared by red, green and blue alone.
        const auto at = [&image](double x, double y) {
            return image.pixel(int(std::floor(x)), int(std::floor(y))) & 0xFFFFFF;
        };
        // Each probe is the second pixel from its two edges. The right and bottom edges lie one
        // past the last pixel, so those sides go back by 2: in a box from 0 to 400 that is 398,
        // next to the last pixel 399.
        const QList<QPointF> corners { box.topLeft() + QPointF(1, 1),
                                       box.topRight() + QPointF(-2, 1),
                                       box.bottomLeft() + QPointF(1, -2),
                                       box.bottomRight() + QPointF(-2, -2) };
        for (const QPointF &corner : corners) {
            // With a radius of 16 the probe at (1, 1) is about 21 away from the arc's centre at
            // (16, 16), well outside the curve, so the panel must show there.
            if (radius > 0) {
                QCOMPARE(at(corner.x(), corner.y()), panel & 0xFFFFFF);
            } else {
                // Square: the page reaches its corner (the modern frame stands 10 in).
                const QPointF inward = box.center() - corner;
                // The signs turn the step towards the centre from whichever corner is tested. With
                // the 1 or 2 the probe already stands inside, 12 more is past a frame that is 10
                // in.
                const QPointF step(inward.x() > 0 ? 12 : -12, inward.y() > 0 ? 12 : -12);
                QVERIFY(at(corner.x() + step.x(), corner.y() + step.y()) != (panel & 0xFFFFFF));
            }
        }
        QVERIFY(at(box.center().x(), box.center().y()) != (panel & 0xFFFFFF));
        if (radius > 0) {
            // Just inside the arc on the diagonal the page shows.
            const double in = scaled * (1 - 1 / std::sqrt(2.0)) + 3;
            QVERIFY(at(box.left() + in, box.top() + in) != (panel & 0xFFFFFF));
        }
    }

    // Where the placeholder picture of a promotion comes from: the variant's own, the
    // configured one among the assets, or, while a configuration loaded from an address with a
    // host is in force, the configured one fetched from that host.
    void stubPicture_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("configured"); // "-" for not set
        QTest::addColumn<QString>("debugUrl"); // empty: no configuration loaded from there
        QTest::addColumn<QString>("expected"); // "asset:" + path under the assets folder
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("svg");
        // Loopback, as the page really fetches the picture (the port is not kept).
        const QString host = QStringLiteral("http://127.0.0.1:8443/api/v01/config-app/x/");
        QTest::newRow("not set, basic") << "basic"
                                        << "-"
                                        << ""
                                        << "asset:basic/image_promo.png" << false << false;
        // A debug address alone changes nothing: without a configured picture the variant's own
        // asset is used.
        QTest::newRow("not set, modern")
            << "modern"
            << "-" << host << "asset:modern/image_promo.png" << false << false;
        // Of the configured path only the file name is kept and looked up in the images folder;
        // the folders before it are dropped.
        QTest::newRow("set, local asset") << "basic"
                                          << "/media/banners/Stub.png"
                                          << ""
                                          << "asset:images/Stub.png" << false << false;
        // The vector format is recognised whatever the case of the extension, and the file name
        // keeps its capitals.
        QTest::newRow("set, local vector in capitals") << "classic"
                                                       << "/media/Stub.SVG"
                                                       << ""
                                                       << "asset:images/Stub.SVG" << false << true;
        // From the debug address just the host is taken: the scheme becomes https, the port 8443
        // is left out, and the configured path takes the place of the address's own.
        QTest::newRow("debug host") << "basic"
                                    << "/media/banners/stub.png" << host
                                    << "https://127.0.0.1/media/banners/stub.png" << true << false;
        QTest::newRow("debug host, vector")
            << "basic"
            << "/media/stub.svg" << host << "https://127.0.0.1/media/stub.svg" << true << true;
        // A configured value that is already a full address is used as it stands and not joined to
        // the host.
        QTest::newRow("debug host, absolute value")
            << "basic"
            << "HTTPS://127.0.0.1/p.Svg" << host << "HTTPS://127.0.0.1/p.Svg" << true << true;
        // The debug configuration counts as loaded here too, but an address without a host gives
        // nothing to fetch from, so the picture comes from the assets.
        QTest::newRow("debug address without a host") << "basic"
                                                      << "/media/stub.png"
                                                      << "/api/v01/config-app/x/"
                                                      << "asset:images/stub.png" << false << false;
        // The last part of the path is "..", which names a folder and not a picture, so the
        // variant's own asset takes its place.
        QTest::newRow("leaves the assets folder")
            << "classic"
            << "/media/.."
            << ""
            << "asset:classic/image_promo.png" << false << false;
    }
    void stubPicture()
    {
        QFETCH(QString, preset);
        QFETCH(QString, configured);
        QFETCH(QString, debugUrl);
        QFETCH(QString, expected);
        QFETCH(bool, network);
        QFETCH(bool, svg);
        // A dash leaves the key out of the JSON altogether, which is a different case from a key
        // with some value.
        const QString placeholder = configured == QLatin1String("-")
            ? QString()
            : QStringLiteral(R"(,"promotion_banner_placeholder":"%1")").arg(configured);
        ScreenTest::setDesign(
            QStringLiteral(R"({"preset":"%1"%2})").arg(preset, placeholder).toUtf8());
        // The debug settings are static and would outlast this row. The guard puts them back on
        // leaving the function, also when a failed QCOMPARE returns early.
        const auto restore = qScopeGuard([] {
            ServicePlumeBuildConfig::setDebugConfigLoaded(false);
            ServicePlumeBuildConfig::restoreBuiltInDebugValues();
        });
        // The address and the loaded flag are set together, because the address counts only while
        // the configuration from it is in force.
        if (!debugUrl.isEmpty()) {
            ServicePlumeBuildConfig::setDebugUrl(debugUrl);
            ServicePlumeBuildConfig::setDebugConfigLoaded(true);
        }
        // Drops the six characters of "asset:" and puts the rest under the test's assets folder;
        // other values are addresses already.
        const QUrl url = expected.startsWith(QLatin1String("asset:"))
            ? QUrl::fromLocalFile(QStringLiteral(GS_TEST_ASSETS_DIR "/") + expected.mid(6))
            : QUrl(expected);
        // Passes the value read back from the configuration and not the row's own text, so the way
        // through the design JSON is tested as well.
        const ToolsLinks::ImageSource source
            = WidgetPromoModel::stubSourceFor(PromoLook::config().promotionBannerPlaceholder);
        QCOMPARE(source.url, url);
        QCOMPARE(source.isNetwork, network);
        QCOMPARE(source.isSvg, svg);
        // The page draws it.
        Window window(QSize(300, 300));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\n"
                            "WidgetPromo { width: 300; height: 300;"
                            " promotion: ({ name: 'Акция', imageUrl: '' }) }\n"));
        QQuickItem *stub = window.find("promoStub");
        QVERIFY(stub && stub->isVisible());
        // Compares the address the page asks for. The rows with a debug host therefore do not
        // depend on a picture arriving.
        QCOMPARE(stub->property("source").toUrl(), url);
    }

    // The failed-picture flow the idle view and the bar share: logged always; recorded once
    // and redrawn only when new and while the screen is active; a failure from the builder
    // redraws after a zero-length delay, one from the loading at once.
    void failedImageFlow_data()
    {
        QTest::addColumn<bool>("fromBuilder");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("url");
        // Also the expected return value of the first call. It is false when the screen is
        // inactive and when there is no address, yet the failure is logged in those rows too.
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("logLine");
        const QString url = QStringLiteral("https://127.0.0.1/p.png");
        QTest::newRow("builder") << true << true << url << true << "errorWidget " + url;
        QTest::newRow("loading") << false << true << url << true << "Failed show " + url;
        QTest::newRow("inactive screen") << false << false << url << false << "Failed show " + url;
        QTest::newRow("no address") << true << true << QString() << false << "errorWidget ";
    }
    void failedImageFlow()
    {
        QFETCH(bool, fromBuilder);
        QFETCH(bool, active);
        QFETCH(QString, url);
        QFETCH(bool, recorded);
        QFETCH(QString, logLine);
        const auto source
            = fromBuilder ? FailedImageFlow::Source::Builder : FailedImageFlow::Source::Loading;
        QObject context;
        int redraws = 0;
        const auto redraw = [&redraws] {
            ++redraws;
        };
        // The return value tells whether this failure was new and has been recorded. In that case
        // exactly one redraw follows, at once or after the delay.
        QCOMPARE(
            FailedImageFlow::handle(source, url, QStringLiteral("boom"), &context, active, redraw),
            recorded);
        // Counts instead of asking whether the address is there, so one recorded twice would fail
        // as well.
        QCOMPARE(int(di<ServiceAppContext>().failedImageUrls().count(url)), recorded ? 1 : 0);
        // A delayed redraw has not happened yet; one at once has.
        QCOMPARE(redraws, recorded && !fromBuilder ? 1 : 0);
        if (recorded)
            QTRY_COMPARE(redraws, 1);
        // The same address again: logged, neither recorded nor redrawn twice.
        QVERIFY(!FailedImageFlow::handle(source, url, QStringLiteral("boom"), &context, active,
                                         redraw));
        QCOMPARE(int(di<ServiceAppContext>().failedImageUrls().count(url)), recorded ? 1 : 0);
        int logged = 0;
        for (const QString &line : errorLines())
            logged += line.contains(logLine) ? 1 : 0;
        // Two calls to handle were made, so at least two lines must have been logged, including in
        // the rows where nothing is recorded.
        QVERIFY(logged >= 2);
        // A sentinel redraw queued after both: when it runs, any stray delayed redraw has too.
        bool sentinel = false;
        QTimer::singleShot(0, &context, [&sentinel] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(redraws, recorded ? 1 : 0);
    }

    void failedPromotionPicture()
    {
        setPreset(QStringLiteral("basic"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.png"));
        {
            // The inner block closes the file before the bar is made, so the content is on disk
            // when the picture is loaded.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file exists and begins like a GIF, so the failure comes from decoding its
            // content and not from a missing file.
            file.write("GIF89a but not really");
        }
        const QString broken = QUrl::fromLocalFile(path).toString();
        QList<Promotion> list = promotions(2);
        list[0].imageUrl = broken; // fails
        // list[1] has no address: the placeholder, and it stays
        setStore({}, list);
        int posted = 0;
        // Subscribed after setStore, so the change made there is not counted, and before the
        // window loads, so an early failure is not missed.
        auto subscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
            [&posted](const EventAppContextChanged &) { ++posted; });

        Window window(QSize(400, 500));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\nWidgetPromoBar {}\n"));
        auto *vm = window.root()->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        QTRY_VERIFY(di<ServiceAppContext>().failedImageUrls().contains(broken));
        QTRY_VERIFY(posted >= 1);
        // The context change that the failure posts is the bar's next build: the promotion
        // leaves, the one without a picture stays.
        QTRY_COMPARE(vm->count(), 1);
        // The address is recorded once, however many builds and pages met the same broken picture.
        QCOMPARE(int(di<ServiceAppContext>().failedImageUrls().count(broken)), 1);
        bool logged = false;
        // Either wording will do, because the failure may be reported by the builder or by the
        // loading.
        for (const QString &line : errorLines())
            logged = logged
                || (line.contains(QStringLiteral("errorWidget ") + broken)
                    || line.contains(QStringLiteral("Failed show ") + broken));
        QVERIFY(logged);
        // The next build leaves the promotion out; the one without a picture stays.
        vm->rebuild();
        QCOMPARE(vm->count(), 1);
        // The count alone would not tell which promotion is left; the name shows that it is the
        // second.
        QCOMPARE(vm->allItems().first().promotion->name, QStringLiteral("Акция 2"));
        QTRY_VERIFY(window.find("promoStub") && window.find("promoStub")->isVisible());
        // The handler holds a reference to the local counter, so the subscription must end before
        // this function does.
        subscription->unsubscribe();
    }

    // The home screen's left panel: the bar under the guest panel, and a promotion whose
    // picture fails gone at the screen's next build.
    void onTheHomeScreen()
    {
        setPreset(QStringLiteral("basic"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.png"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        }
        QList<Promotion> list = promotions(2);
        list[1].imageUrl = QUrl::fromLocalFile(path).toString();
        // The screen takes its sizes from this shared scale, so it is set to the window's size
        // before the QML is loaded.
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        Window window(QSize(1024, 768));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QQuickItem *bar = window.find("widgetPromoBar");
        QVERIFY(bar);
        QVERIFY(!bar->isVisible()); // nothing to show yet
        // Comes after the load on purpose of the case: the hidden bar has to appear by itself once
        // the context brings something to show.
        setStore(dishes(5), list);
        QTRY_VERIFY(bar->isVisible());
        auto *vm = bar->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        // The guest panel's lower edge in scene coordinates is the upper limit for the bar; equal
        // is allowed, when the two touch.
        QQuickItem *client = window.find("homeClientPlace");
        QVERIFY(bar->mapToScene(QPointF(0, 0)).y()
                >= client->mapToScene(QPointF(0, 0)).y() + client->height());
        // 4 cards, 1 card, the good promotion; the broken one left at the next build.
        QTRY_COMPARE(vm->count(), 3);
        // The current dot has a name of its own, so both names are counted together: one dot per
        // slide, three in all.
        QTRY_COMPARE(
            int(window.findAll("sliderDot").size() + window.findAll("sliderDotCurrent").size()), 3);
    }

    // The bar takes a new context by itself, whoever owns it: promotions that arrive without
    // dishes fill it, a promotion that joins a dish comes with the next tick, and the same
    // lists again change nothing.
    void followsTheContext()
    {
        // Works without a window and without waiting: the model must have followed by the time
        // setStore returns, or the plain comparisons below fail.
        setStore({}, {});
        WidgetPromoBarModel model;
        QCOMPARE(model.count(), 0);
        QSignalSpy changed(&model, &WidgetPromoBarModel::changed);

        setStore({}, promotions(2));
        QCOMPARE(model.count(), 2);
        // slideAt takes a page and not an index. With two promotions the start page is 20, and 20
        // mod 2 gives the first slide.
        QCOMPARE(model.slideAt(model.initialPage()).value("kind").toString(),
                 QStringLiteral("promotion"));
        QCOMPARE(model.slideAt(model.initialPage()).value("name").toString(),
                 QStringLiteral("Акция 1"));
        // How many signals one change sends is left open; what matters is that there was at least
        // one and that the next step adds none.
        const qsizetype afterPromotions = changed.size();
        QVERIFY(afterPromotions > 0);
        // New lists with equal content. Emitting for them would rebuild the pages, and disturb the
        // show, each time the context is posted without a change here.
        setStore({}, promotions(2));
        QCOMPARE(changed.size(), afterPromotions);

        // The earlier promotions are replaced by an empty list, so one page with a single card
        // remains.
        setStore(dishes(1), {});
        QCOMPARE(model.count(), 1);
        QList<Promotion> untagged = promotions(1);
        untagged[0].tags.clear();
        setStore(dishes(1), untagged);
        QCOMPARE(model.count(), 2);
        QSignalSpy animate(&model, &WidgetPromoBarModel::animateRequested);
        // No view is attached to report a page, so the test does it: with two slides the show
        // stands at page 20.
        model.onPageChanged(model.initialPage());
        QCOMPARE(model.slideAt(model.initialPage()).value("kind").toString(),
                 QStringLiteral("cards"));
        // From page 20, past 2, the model jumps to 0 and animates to 1, so the slide asked for is
        // the promotion that has just joined.
        model.tick();
        QCOMPARE(animate.size(), 1);
        QCOMPARE(model.slideAt(animate.last().at(0).toInt()).value("kind").toString(),
                 QStringLiteral("promotion"));
    }

    // A bar on its own (no home screen to rebuild it) shows promotions that come later.
    void barOnItsOwnShowsLaterPromotions()
    {
        setPreset(QStringLiteral("basic"));
        setStore({}, {});
        Window window(QSize(600, 700));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\n"
                            "WidgetPromoBar { width: 500; height: 600 }\n"));
        QVERIFY(!promotionOnScreen(window));
        setStore({}, promotions(2));
        QTRY_VERIFY(promotionOnScreen(window));
    }

    // Promotions without recommended dishes still fill the bar: one page per promotion.
    void promotionsWithoutDishes_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("count");
        QTest::newRow("basic, one") << "basic" << 1;
        QTest::newRow("classic, two") << "classic" << 2;
        QTest::newRow("modern, three") << "modern" << 3;
    }
    void promotionsWithoutDishes()
    {
        QFETCH(QString, preset);
        QFETCH(int, count);
        setPreset(preset);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        Window window(QSize(1024, 768));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        // Set after the screen is loaded, so the empty bar has to fill and show itself.
        setStore({}, promotions(count));
        QQuickItem *bar = window.find("widgetPromoBar");
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        auto *vm = bar->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        QTRY_COMPARE(vm->count(), count);
        QTRY_VERIFY(promotionOnScreen(window));
        // Reads the promotion from the page that is on screen and not from the model, which ties
        // the first slide to what the guest sees.
        QCOMPARE(promotionOnScreen(window)->property("promotion").toMap().value("name").toString(),
                 QStringLiteral("Акция 1"));
    }

    // One page of dishes, then the promotion (without tags): it comes with the first tick.
    void promotionAfterOneDish()
    {
        setPreset(QStringLiteral("basic"));
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1024, 768), 1);
        Window window(QSize(1024, 768));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Home\nScreenHome {}\n"));
        QList<Promotion> list = promotions(1);
        list[0].tags.clear();
        setStore(dishes(1), list);
        QQuickItem *bar = window.find("widgetPromoBar");
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        auto *vm = bar->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        QTRY_COMPARE(vm->count(), 2);
        QCOMPARE(vm->currentIndex(), 0);
        // A page for the promotion may exist already, but it must not lie in the frame while the
        // dish is shown.
        QVERIFY(!promotionOnScreen(window));
        // Shortens the 6-second wait to 300 milliseconds and starts it, so the advance falls well
        // within the 5 seconds allowed below.
        vm->setTimerInterval(300);
        vm->startAutoScroll();
        QTRY_VERIFY_WITH_TIMEOUT(promotionOnScreen(window), 5000);
        // The promotion counts as on screen once its centre is in the frame, about half way
        // through the slide, the point at which the index changes too.
        QCOMPARE(vm->currentIndex(), 1);
    }

    // Puts far too much into one bar: hundreds of dishes, names of 2000 characters, long runs of
    // markers, overlong tags and files that are no pictures. The show must keep moving and the
    // names must keep to their line limits.
    void badInput()
    {
        setPreset(QStringLiteral("modern"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("garbage.jpg"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\x7f'));
        }
        const QString garbage = QUrl::fromLocalFile(path).toString();
        // 500 dishes make 125 pages of four. With the marked promotion that is the 126 awaited
        // below, after the one with the broken picture has left.
        QList<Recommendation> many = dishes(500);
        many[0].name = QString(2000, QChar(0x0429));
        // A broken picture on a dish does not remove the dish: the 125 pages are expected in full.
        many[1].imageUrl = garbage;
        Promotion marked;
        // 300 markers in a row with no text between them, followed by a 2000-letter word that has
        // no place to wrap.
        marked.name = QStringLiteral("@GENERAL@").repeated(300) + QString(2000, QLatin1Char('x'));
        marked.tags = { QString(200, QLatin1Char('T')), QString(200, QLatin1Char('U')) };
        Promotion longName;
        longName.name = QString(2000, QLatin1Char('y'));
        longName.imageUrl = garbage;
        setStore(many, { marked, longName });

        Window window(QSize(500, 600));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\nWidgetPromoBar {}\n"));
        auto *vm = window.root()->property("viewModel").value<WidgetPromoBarModel *>();
        // The promotion whose picture fails leaves with the context change its failure posts.
        QTRY_COMPARE(vm->count(), 125 + 1);
        QTRY_VERIFY(window.findAll("widgetRecommendation").size() >= 4);
        // Through the pages of the broken promotion and the marked one; the show goes on.
        for (int i = 0; i < 3; ++i) {
            // Waits for the page to move and not for the slide to come to rest, so the next tick
            // may well start in the middle of an animation.
            const double before = vm->page();
            vm->tick();
            QTRY_VERIFY(vm->page() != before);
        }
        // Compares with each name's own limit, since the limit depends on the variant.
        for (WidgetPromoName *name : window.findAll<WidgetPromoName>(QStringLiteral("promoName")))
            QVERIFY(name->lineCount() <= name->maxLines());
    }

    // A promotion picture is as wide as its page and sits at the bottom centre: the sides of
    // the artwork stay, a picture taller than the page loses its top.
    void promotionPictureFitsTheWidth_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("expected");
        // 600 by 400 at half size is 300 by 200, which leaves the upper 100 free.
        QTest::newRow("wide") << QSizeF(300, 300) << QSizeF(600, 400) << QRectF(0, 100, 300, 200);
        // 400 by 800 at three quarters is 300 by 600. The top is 300 − 600 = −300, so the upper
        // half lies outside the page.
        QTest::newRow("tall") << QSizeF(300, 300) << QSizeF(400, 800) << QRectF(0, -300, 300, 600);
        // A picture smaller than the page is enlarged: 50 wide times 6 fills the 300.
        QTest::newRow("square") << QSizeF(300, 300) << QSizeF(50, 50) << QRectF(0, 0, 300, 300);
        // A picture without a size yet gives no ratio to scale by, so the whole box is returned;
        // without a box the result is empty.
        QTest::newRow("not loaded") << QSizeF(300, 200) << QSizeF(0, 0) << QRectF(0, 0, 300, 200);
        QTest::newRow("no box") << QSizeF(0, 0) << QSizeF(10, 10) << QRectF();
    }
    void promotionPictureFitsTheWidth()
    {
        QFETCH(QSizeF, box);
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, expected);
        QCOMPARE(WidgetPromoModel::fitWidthBottom(box, picture), expected);
    }

    // On screen, in every variant at the large window: artwork with marks at its left and
    // right edges shows both marks; the slide's side is whole pixels, and no picture shows
    // beyond its rounded corners.
    void promotionPictureOnScreen_data()
    {
        QTest::addColumn<QString>("preset");
        for (const char *preset : { "basic", "classic", "modern" })
            QTest::newRow(preset) << QString::fromLatin1(preset);
    }
    void promotionPictureOnScreen()
    {
        QFETCH(QString, preset);
        setPreset(preset);
        di<ServiceDisplayScale>().updateFromWindow(QSizeF(1920, 1080), 1);
        QTemporaryDir dir;
        QImage source(600, 400, QImage::Format_RGB32);
        source.fill(QColor(0x20, 0x20, 0xD0));
        // The marks are 30 of 600 wide, a twentieth of the picture at each side. Cutting the sides
        // off to fill the height would take them away.
        const int mark = 30;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < mark; ++x) {
                source.setPixel(x, y, qRgb(0xD0, 0x30, 0x30));
                // 599 is the last column, so this mirrors the left mark on the right.
                source.setPixel(599 - x, y, qRgb(0xD0, 0x30, 0x30));
            }
        const QString path = dir.filePath(QStringLiteral("promo.png"));
        QVERIFY(source.save(path));
        setStore({}, promotions(1, QUrl::fromLocalFile(path).toString()));
        Window window(QSize(800, 900));
        // The bar is smaller than the window, and the green around it is neither the red nor the
        // blue that the probes look for.
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\n"
                            "Rectangle { color: '#10FF10'\n"
                            "  WidgetPromoBar { width: 740; height: 880 } }\n"));
        auto *vm
            = window.find("widgetPromoBar")->property("viewModel").value<WidgetPromoBarModel *>();
        QVERIFY(vm);
        QTRY_VERIFY(window.find("promoPicture") && window.find("promoPicture")->isVisible());
        QTRY_VERIFY(window.find("promoPicture")->property("status").toInt() == 1); // Ready
        QQuickItem *slide = window.find("promoSlide");
        QVERIFY(slide);
        // The spy is made before update is called, so the frame that follows cannot be missed. The
        // grab then shows the loaded picture.
        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        const QRectF box = slide->mapRectToScene(QRectF(0, 0, slide->width(), slide->height()));
        const auto isRed = [&image](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            // The marks, also under the classic tone (and not its gold frame lines).
            return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        };
        // The artwork's blue is 0xD0 against a red of 0x20. A margin of 40 instead of an exact
        // match still recognises it when a tone lies over it.
        const auto isPicture = [&image, &isRed](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return isRed(x, y) || c.blue() > c.red() + 40;
        };
        // Both edge marks, somewhere along the middle row of the picture.
        const int middle = int(box.bottom() - box.height() / 4);
        bool left = false;
        bool right = false;
        // Searches the outer quarter and not one fixed column, because a variant may set the
        // picture in from the slide's edge.
        for (int x = int(box.left()); x < int(box.left() + box.width() / 4); ++x)
            left = left || isRed(x, middle);
        for (int x = int(box.right() - box.width() / 4); x < int(box.right()); ++x)
            right = right || isRed(x, middle);
        QVERIFY2(left && right,
                 qPrintable(QStringLiteral("left %1 right %2").arg(left).arg(right)));
        // Beyond the rounded corners, nothing of the picture.
        const double radius = vm->cornerRadius();
        // With a smaller radius a quarter of it is less than a pixel, and there is no row that
        // clearly lies outside the curve.
        if (radius >= 4) {
            // Goes through the top rows at the two outermost columns. With a radius of 16 these
            // are four rows; at a depth of 4 the arc begins 16 − √(256 − 144), about 5.4, from the
            // side, so those columns are still outside it.
            for (int y = int(std::ceil(box.top())); y < int(box.top() + radius / 4); ++y) {
                for (const int x : { int(std::floor(box.left())), int(std::ceil(box.right())) - 1 })
                    QVERIFY2(!isPicture(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // The slide's side is whole pixels.
        QCOMPARE(vm->slideSide(), std::round(vm->slideSide()));
    }

    // A picture fitted to the width leaves the top of a slide free when it is wider than the
    // slide: the name (and the modern tags) then stand on the slide's own background and read
    // there at the contrast of their size; over the artwork they keep their designed colours.
    void textOverTheFreeTop_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("free");
        // The last value tells whether the top stays free. On a square slide 300 by 600 is cut at
        // the top, 400 by 400 just fills it, and 600 by 200 covers the bottom third.
        const QList<std::tuple<const char *, QSize, bool>> pictures {
            { "tall", QSize(300, 600), false },
            { "square", QSize(400, 400), false },
            { "wide", QSize(600, 200), true },
        };
        // Combines three presets, two themes and three pictures into 18 rows, named for instance
        // basic-light-tall.
        for (const char *preset : { "basic", "classic", "modern" })
            for (const char *theme : { "light", "dark" })
                for (const auto &[name, size, free] : pictures)
                    QTest::addRow("%s-%s-%s", preset, theme, name)
                        << QString::fromLatin1(preset) << QString::fromLatin1(theme) << size
                        << free;
    }
    void textOverTheFreeTop()
    {
        QFETCH(QString, preset);
        QFETCH(QString, theme);
        QFETCH(QSize, picture);
        QFETCH(bool, free);
        setPreset(preset, theme);
        QTemporaryDir dir;
        QImage source(picture, QImage::Format_RGB32);
        source.fill(QColor(0x20, 0x20, 0xD0));
        const QString path = dir.filePath(QStringLiteral("promo.png"));
        QVERIFY(source.save(path));
        QList<Promotion> list = promotions(1, QUrl::fromLocalFile(path).toString());
        list[0].tags = { QStringLiteral("Новинка"), QStringLiteral("Хит") };
        setStore({}, list);
        Window window(QSize(400, 400));
        QVERIFY(window.load("import QtQuick\nimport GuestScreen.Promo\n"
                            "Rectangle { WidgetPromoBar { width: 400; height: 400 } }\n"));
        // The bar stands on its panel, as on the home screen.
        const QColor panel = OrderLook::color(OrderLook::panelBackgroundKey());
        // Set from here because the colour follows the preset and theme; the free part of a slide
        // is then measured against the background it has in use.
        window.root()->setProperty("color", panel);
        QTRY_VERIFY(window.find("promoPicture") && window.find("promoPicture")->isVisible());
        QTRY_VERIFY(window.find("promoPicture")->property("status").toInt() == 1); // Ready
        QQuickItem *promo = promotionOnScreen(window);
        QVERIFY(promo);
        auto *model = promo->property("model").value<WidgetPromoModel *>();
        QVERIFY(model);
        WidgetPromoName *name = nullptr;
        // Keeps the visible candidate and passes over the hidden names of the page.
        for (auto *candidate : promo->findChildren<WidgetPromoName *>())
            name = candidate->isVisible() ? candidate : name;
        QVERIFY(name);
        QTRY_VERIFY(name->lineCount() > 0);
        // The model knows where the picture starts and whether the name lies above it.
        const QRectF nameBox = model->nameBox();
        // Checked first, because an empty rectangle has its top at 0 and would seem to lie above
        // the picture.
        QVERIFY(!nameBox.isEmpty());
        QCOMPARE(nameBox.top() < model->pictureTop(), free);
        // The model lists backdrops for the name just when there is free space behind it; over the
        // artwork the list is empty and the colour stays as designed.
        QCOMPARE(!model->nameBackdrops().isEmpty(), free);

        QSignalSpy frame(window.view(), &QQuickWindow::frameSwapped);
        window.view()->update();
        QVERIFY(frame.wait());
        const QImage image = window.view()->grabWindow();
        // The style's full size, or the default when the style sets none. Dividing the fitted size
        // by it gives the scale for the font as drawn, which the contrast limit depends on.
        const double size = name->nameStyle().style.fontSize.value_or(TextStyle::kDefaultFontSize);
        const QFont nameFont
            = TextStyleFont::toFont(name->nameStyle().style, name->fittedSize() / size);
        Promotion promotion;
        promotion.name = list.at(0).name;
        // The colour before the page adjusts it, taken from the style of a promotion with the same
        // name.
        const QColor designed = PromoNameLayout::styleFor(promotion).color;
        // The first line is the part surest to stand in the free area; lower lines of a name could
        // reach the picture.
        const QRectF firstLine = name->mapRectToScene(name->lineRects().value(0));
        if (free) {
            // Takes the background from the grabbed image and not from the model, so the check
            // would notice if the model measured against a colour that is not the one drawn.
            const QColor behind
                = LayoutInspector::backgroundOf(image, firstLine.toAlignedRect(), name->color());
            const double ratio = contrastRatio(name->color(), behind);
            QVERIFY2(ratio >= DesignLook::minContrastFor(nameFont) - 0.01,
                     qPrintable(QStringLiteral("%1 on %2: %3")
                                    .arg(name->color().name(), behind.name())
                                    .arg(ratio)));
            // Where the designed colour is clearly good enough it must be kept. The 0.05 leaves a
            // narrow band around the limit unjudged, since the colour read from the image may
            // differ slightly from the one the model used.
            if (contrastRatio(designed, behind) >= DesignLook::minContrastFor(nameFont) + 0.05)
                QCOMPARE(name->color(), designed);
        } else {
            QCOMPARE(name->color(), designed);
        }
        // The modern tags have no fill: above the picture they read on the slide too.
        if (preset != QLatin1String("modern"))
            return;
        const auto designedTags = WidgetPromoModel::tagsFor(list.at(0).tags);
        const QList<QQuickItem *> tags = window.findAll("promoTag");
        int checked = 0;
        for (QQuickItem *tag : tags) {
            // The search covers the whole window, so hidden tags and those of other pages are
            // passed over.
            if (!tag->isVisible() || !promo->isAncestorOf(tag))
                continue;
            const QColor colour = tag->property("color").value<QColor>();
            const QString text = tag->property("text").toString();
            // Tags are matched by their text, so the check does not depend on the order in which
            // the items are found.
            const auto it = std::find_if(designedTags.cbegin(), designedTags.cend(),
                                         [&text](const auto &t) { return t.text == text; });
            QVERIFY(it != designedTags.cend());
            const QRectF box = tag->mapRectToScene(QRectF(0, 0, tag->width(), tag->height()));
            const QRectF onPage = promo->mapRectFromScene(box);
            // Decided for each tag by itself: even with a free top, a tag low on the page can
            // start over the picture, and that one keeps its designed colour.
            if (free && onPage.top() < model->pictureTop()) {
                const QColor behind
                    = LayoutInspector::backgroundOf(image, box.toAlignedRect(), colour);
                QVERIFY2(
                    contrastRatio(colour, behind)
                        >= DesignLook::minContrastFor(model->tagFont()) - 0.01,
                    qPrintable(
                        QStringLiteral("%1: %2 on %3").arg(text, colour.name(), behind.name())));
            } else {
                QCOMPARE(colour, it->textColor);
            }
            ++checked;
        }
        // Both tags must have been looked at; otherwise the loop could pass without checking one.
        QCOMPARE(checked, 2);
    }
};

// The .moc file is included after the class because Q_OBJECT is used in a .cpp file: the generated
// code needs the full class definition and is compiled as part of this unit.
GS_TEST_MAIN(TestWidgetPromoBar)
#include "tst_WidgetPromoBar.moc"
