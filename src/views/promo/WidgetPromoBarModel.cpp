#include "WidgetPromoBarModel.h"

#include "EventAppContextChanged.h"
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
void promoBarPostContextChanged()
{
    if (Registry::instance().isRegistered<ToolsEventBus>())
        di<ToolsEventBus>().post(EventAppContextChanged {});
}
} // namespace

WidgetPromoBarModel::WidgetPromoBarModel(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &WidgetPromoBarModel::tick);
    rebuild();
    startAutoScroll();
}

WidgetPromoBarModel::~WidgetPromoBarModel()
{
    m_timer.stop();
}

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

int WidgetPromoBarModel::indexForPage(double page, int count)
{
    if (count <= 0 || !std::isfinite(page))
        return 0;
    const double whole = std::floor(page);
    const long long i = static_cast<long long>(whole) + (page - whole > 0.5 ? 1 : 0);
    const long long index = i % count;
    return int(index < 0 ? index + count : index);
}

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
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return 0;
    return std::min(cellWidth, cellHeight * aspect);
}

double WidgetPromoBarModel::cardWidthFor(int count, double pageWidth, double pageHeight) const
{
    if (count == 1)
        return cardWidth(pageWidth, pageHeight, true);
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
    const int index = page % n;
    return m_slideMaps.at(index < 0 ? index + n : index).toMap();
}

int WidgetPromoBarModel::pageCount() const
{
    const int n = count();
    if (n <= 1)
        return n;
    return std::max(n * kPagesPerSlide, m_initialPage + 2 * n);
}

void WidgetPromoBarModel::setItems(const QList<Recommendation> &recommendations,
                                   const QList<Promotion> &promotions)
{
    m_items = initAllItems(recommendations, promotions);
    m_promotionCount = int(promotions.size());
    if (!m_started && !m_items.isEmpty()) {
        // The controller is made once, with the first slides.
        m_started = true;
        m_initialPage = initialPageFor(count());
        m_page = m_initialPage;
        m_wholePage = m_initialPage;
    }
    readMeasures();
    buildSlideMaps();
    ++m_revision;
    emit changed();
    updateCurrentIndex();
}

void WidgetPromoBarModel::rebuild()
{
    QList<Recommendation> recommendations;
    QList<Promotion> promotions;
    if (Registry::instance().isRegistered<ServiceAppContext>()) {
        const ServiceAppContext &store = di<ServiceAppContext>();
        const std::shared_ptr<const AppContext> context = store.context();
        if (context && context->order)
            recommendations = context->order->loyalty.recommendations;
        promotions = store.getPromotions();
    }
    setItems(recommendations, promotions);
}

void WidgetPromoBarModel::readMeasures()
{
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
    // Whole pixels: a fractional side leaves a sliver of picture beside the rounded corners.
    m_slideSide = std::floor(wide ? 500 * sf : 344 * sw);
    m_slideInset = variant == PromoLook::Modern ? 20 * sw : 0;
    const double raise = variant == PromoLook::Classic ? 10 : 20;
    m_indicatorRaise = raise * sh;
    m_cardsBottomInset = (raise + 20 + 20) * sh;
    m_gapWidth = 10 * sw;
    m_gapHeight = 10 * sh;
}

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

void WidgetPromoBarModel::updateCurrentIndex()
{
    const int index = indexForPage(m_page, count());
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

void WidgetPromoBarModel::onPageChanged(double page)
{
    if (!std::isfinite(page))
        return;
    m_page = page;
    updateCurrentIndex();
    // Every new page, by the timer or by a swipe, stays a full interval.
    const double whole = std::floor(page);
    const int rounded = int(whole) + (page - whole > 0.5 ? 1 : 0);
    if (rounded != m_wholePage) {
        m_wholePage = rounded;
        startAutoScroll();
    }
}

void WidgetPromoBarModel::startAutoScroll()
{
    if (m_disposed)
        return;
    m_timer.start();
}

void WidgetPromoBarModel::tick()
{
    const int n = count();
    if (m_disposed || n == 0)
        return;
    int p = int(std::floor(m_page));
    if (p > n) {
        p %= n;
        m_page = p;
        m_wholePage = p;
        emit jumpRequested(p);
    }
    emit animateRequested(p + 1, kSlideDurationMs);
}

void WidgetPromoBarModel::onImageBuildFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Builder, url, error, this, !m_disposed,
                            [this] {
                                if (!m_disposed)
                                    promoBarPostContextChanged();
                            });
}

void WidgetPromoBarModel::onImageShowFailed(const QString &url, const QString &error)
{
    FailedImageFlow::handle(FailedImageFlow::Source::Loading, url, error, this, !m_disposed,
                            promoBarPostContextChanged);
}

void WidgetPromoBarModel::dispose()
{
    m_disposed = true;
    m_timer.stop();
}
