/*
 * Builds the bar's slides from the recommendation and promotion lists, turns them into maps for
 * QML and relays paging between the view and its SlidePager. readLists fetches the lists, and
 * setItems derives slides, measures and maps from them before it announces the change. A context
 * event reads the lists again and rebuilds only if they differ; a failed picture can lead to such
 * an event. After dispose, context events are ignored and the timer stays stopped.
 */
#include "WidgetPromoBarModel.h"

#include "EventAppContextChanged.h"
#include "EventBusSubscriber.h"
#include "FailedImageFlow.h"
#include "Log.h"
#include "OrderLook.h"
#include "PromoLook.h"
#include "Registry.h"
#include "ServiceAppContext.h"
#include "ServiceDisplayScale.h"
#include "ToolsEventBus.h"
#include "WidgetRecommendationModel.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
// The event also reaches this model's own subscription, which then reads the lists again.
void promoBarPostContextChanged()
{
    if (Registry::instance().isRegistered<ToolsEventBus>())
        di<ToolsEventBus>().post(EventAppContextChanged {});
}
} // namespace

WidgetPromoBarModel::WidgetPromoBarModel(QObject *parent)
    : QObject(parent)
{
    connect(&m_pager, &SlidePager::currentIndexChanged, this,
            &WidgetPromoBarModel::currentIndexChanged);
    connect(&m_pager, &SlidePager::jumpRequested, this, &WidgetPromoBarModel::jumpRequested);
    connect(&m_pager, &SlidePager::animateRequested, this, &WidgetPromoBarModel::animateRequested);
    rebuild();
    if (Registry::instance().isRegistered<ToolsEventBus>())
        m_contextSubscription = di<ToolsEventBus>().subscribe<EventAppContextChanged>(
            [this](const EventAppContextChanged &) {
                if (m_pager.isDisposed())
                    return;
                const auto [recommendations, promotions] = readLists();
                // Contexts that leave both lists alone cause no rebuild. A change of scale or look
                // alone is not noticed here; rebuild() picks it up.
                if (recommendations != m_recommendations || promotions != m_promotions)
                    setItems(recommendations, promotions);
            });
    startAutoScroll();
}

WidgetPromoBarModel::~WidgetPromoBarModel()
{
    // The callback holds a bare pointer to this model, so the subscription must end before the
    // model does.
    if (m_contextSubscription)
        m_contextSubscription->unsubscribe();
}

// Six recommendations and two promotions give four slides: four cards, two cards, then a page for
// each promotion.
QList<WidgetPromoBarModel::Slide>
WidgetPromoBarModel::initAllItems(const QList<Recommendation> &recommendations,
                                  const QList<Promotion> &promotions)
{
    QList<Slide> slides;
    for (const QList<Recommendation> &group : toQuadrupleList(recommendations))
        slides << Slide { group, std::nullopt };
    for (const Promotion &promotion : promotions)
        slides << Slide { {}, promotion };
    return slides;
}

// Four cards give rows {2, 3} above {0, 1}, and three give {2} above {0, 1}. Two give the single
// row {0, 1} with a ghost row.
WidgetPromoBarModel::Placement WidgetPromoBarModel::placeCards(int count)
{
    Placement placement;
    if (count <= 0)
        return placement;
    if (count == 1) {
        placement.single = true;
        placement.rows = { { 0 } };
        return placement;
    }
    // Pairs in order; the first pair is the bottom row, so the rows read upward.
    QList<int> indices;
    for (int i = 0; i < count; ++i)
        indices << i;
    const QList<QList<int>> pairs = toGroups(indices, 2);
    for (const QList<int> &pair : pairs)
        placement.rows.prepend(pair);
    placement.ghostRow = pairs.size() == 1;
    return placement;
}

double WidgetPromoBarModel::cardWidth(double cellWidth, double cellHeight, bool single)
{
    const double aspect
        = single ? WidgetRecommendationModel::kSingleAspect : WidgetRecommendationModel::kAspect;
    // Catches NaN as well as empty and negative cells, such as the -5 that a page of zero width
    // gives with a gap of 10.
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return 0;
    // The aspect is width over height: with an aspect of 1.5, a cell of 300 by 100 gives a card
    // 150 wide.
    return std::min(cellWidth, cellHeight * aspect);
}

double WidgetPromoBarModel::cardWidthFor(int count, double pageWidth, double pageHeight) const
{
    if (count == 1)
        return cardWidth(pageWidth, pageHeight, true);
    // Two or three cards are sized as if there were four: a page of 410 by 310 with gaps of 10
    // gives cells of 200 by 150.
    return cardWidth((pageWidth - m_gapWidth) / 2, (pageHeight - m_gapHeight) / 2, false);
}

double WidgetPromoBarModel::cardHeightFor(double width)
{
    return WidgetRecommendationModel::geometry(width, false).height;
}

QVariantMap WidgetPromoBarModel::slideAt(int page) const
{
    const int n = count();
    if (n == 0)
        return {};
    // The page may be negative or far beyond the count: with 4 slides, page 42 shows slide 2 and
    // page -1 shows slide 3.
    const int index = page % n;
    return m_slideMaps.at(index < 0 ? index + n : index).toMap();
}

int WidgetPromoBarModel::pageCount() const
{
    const int n = count();
    if (n <= 1)
        return n;
    // The initial page stays fixed when the slide count changes. A show started with 8 slides
    // begins at page 80; with 3 slides left, 60 pages would not reach it, so the second term gives
    // 86.
    return std::max(n * kPagesPerSlide, m_initialPage + 2 * n);
}

void WidgetPromoBarModel::setItems(const QList<Recommendation> &recommendations,
                                   const QList<Promotion> &promotions)
{
    m_recommendations = recommendations;
    m_promotions = promotions;
    m_items = initAllItems(recommendations, promotions);
    m_promotionCount = int(promotions.size());
    // Empty lists leave the start open until slides arrive. The start page is a multiple of the
    // count, so the show opens on slide 0: 4 slides start at page 40.
    if (!m_started && !m_items.isEmpty()) {
        // The controller is made once, with the first slides.
        m_started = true;
        m_initialPage = initialPageFor(count());
        m_pager.startAt(m_initialPage);
    }
    // Measures and maps must be ready before changed() is emitted, because bindings read them
    // during that signal.
    readMeasures();
    buildSlideMaps();
    // QML cannot observe a call to slideAt; a binding that also reads the revision is evaluated
    // again after each rebuild.
    ++m_revision;
    emit changed();
    // Comes after changed(), so a currentIndexChanged from here reaches a view that has been told
    // of the new slides.
    m_pager.setCount(count());
}

std::pair<QList<Recommendation>, QList<Promotion>> WidgetPromoBarModel::readLists()
{
    QList<Recommendation> recommendations;
    QList<Promotion> promotions;
    if (Registry::instance().isRegistered<ServiceAppContext>()) {
        const ServiceAppContext &store = di<ServiceAppContext>();
        // Holding the pointer keeps the context alive while its recommendations are copied.
        // Without an order that list stays empty, but promotions are still read.
        const std::shared_ptr<const AppContext> context = store.context();
        if (context && context->order)
            recommendations = context->order->loyalty.recommendations;
        promotions = store.getPromotions();
    }
    return { recommendations, promotions };
}

void WidgetPromoBarModel::rebuild()
{
    const auto [recommendations, promotions] = readLists();
    setItems(recommendations, promotions);
}

void WidgetPromoBarModel::readMeasures()
{
    // These factors apply when no scale service is registered, so the measures stay at their
    // design sizes.
    double sw = 1, sh = 1, sf = 1;
    bool wide = true;
    if (Registry::instance().isRegistered<ServiceDisplayScale>()) {
        const ServiceDisplayScale &scale = di<ServiceDisplayScale>();
        sw = scale.widthFactor();
        sh = scale.heightFactor();
        sf = scale.fontFactor();
        wide = scale.isWideScreen();
    }
    const PromoLook::Variant variant = PromoLook::variant();
    m_cornerRadius = variant == PromoLook::Modern ? 0 : PromoLook::roundedCard().value_or(16) * sf;
    m_cornerColor = OrderLook::color(OrderLook::panelBackgroundKey());
    m_slideSide = wide ? 500 * sf : 344 * sw;
    m_slideInset = variant == PromoLook::Modern ? 20 * sw : 0;
    const double raise = variant == PromoLook::Classic ? 10 : 20;
    m_indicatorRaise = raise * sh;
    // The inset contains the indicator's raise: at a height factor of 1 it is 50 in Classic and 60
    // otherwise.
    m_cardsBottomInset = (raise + 20 + 20) * sh;
    m_gapWidth = 10 * sw;
    m_gapHeight = 10 * sh;
}

// Keeps one map per item in the same order; slideAt takes its count from m_items but indexes this
// list.
void WidgetPromoBarModel::buildSlideMaps()
{
    m_slideMaps.clear();
    m_slideMaps.reserve(m_items.size());
    for (const Slide &slide : std::as_const(m_items)) {
        QVariantMap map;
        if (slide.promotion) {
            map.insert(QStringLiteral("kind"), QStringLiteral("promotion"));
            map.insert(QStringLiteral("name"), slide.promotion->name);
            map.insert(QStringLiteral("tags"), slide.promotion->tags);
            map.insert(QStringLiteral("imageUrl"), slide.promotion->imageUrl);
        } else {
            QVariantList cards;
            for (const Recommendation &recommendation : slide.group)
                cards << WidgetRecommendationModel::toMap(recommendation);
            const Placement placement = placeCards(int(slide.group.size()));
            QVariantList rows;
            for (const QList<int> &row : placement.rows) {
                QVariantList indices;
                for (int index : row)
                    indices << index;
                // The explicit QVariant keeps the row nested; appending the bare list would merge
                // its indices into `rows`.
                rows << QVariant(indices);
            }
            map.insert(QStringLiteral("kind"), QStringLiteral("cards"));
            map.insert(QStringLiteral("cards"), cards);
            map.insert(QStringLiteral("rows"), rows);
            map.insert(QStringLiteral("ghostRow"), placement.ghostRow);
            map.insert(QStringLiteral("single"), placement.single);
        }
        m_slideMaps << map;
    }
}

void WidgetPromoBarModel::onPageChanged(double page)
{
    m_pager.onPageChanged(page);
}

void WidgetPromoBarModel::startAutoScroll()
{
    m_pager.startAutoScroll();
}

void WidgetPromoBarModel::tick()
{
    m_pager.tick();
}

void WidgetPromoBarModel::onImageBuildFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Builder, url, error, this,
                            !m_pager.isDisposed(), [this] {
                                // This callback can run after a delay, when the bar may already be
                                // disposed, so the state is checked again.
                                if (!m_pager.isDisposed())
                                    promoBarPostContextChanged();
                            });
}

void WidgetPromoBarModel::onImageShowFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Loading, url, error, this,
                            !m_pager.isDisposed(), promoBarPostContextChanged);
}

// The disposed flag lives in the pager, and the context and image handlers consult it there. The
// bus subscription itself lasts until the destructor.
void WidgetPromoBarModel::dispose()
{
    m_pager.dispose();
}
