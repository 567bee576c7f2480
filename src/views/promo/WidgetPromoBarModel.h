#pragma once

#include "Promotion.h"
#include "Recommendation.h"
#include "SlidePager.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <utility>

class EventBusSubscriber;

// The promotion bar's slide show: the slides (recommended dishes four to a page, then one page
// per promotion), which slide is on screen, the 6-second auto-advance, the placement of cards
// on a page and the bar's measures. The view owns the pages (page i shows slide i mod n) and
// reports its position with onPageChanged; this model asks it to jump or to animate. It reads
// the lists anew whenever the context changes, so a bar shows new dishes and promotions
// without waiting for its owner to rebuild it.
class WidgetPromoBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList slides READ slides NOTIFY changed FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed FINAL)
    Q_PROPERTY(int initialPage READ initialPage NOTIFY changed FINAL)
    Q_PROPERTY(bool swipeable READ swipeable NOTIFY changed FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged FINAL)
    Q_PROPERTY(int slideDurationMs READ slideDurationMs CONSTANT FINAL)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY changed FINAL)
    Q_PROPERTY(QColor cornerColor READ cornerColor NOTIFY changed FINAL)
    Q_PROPERTY(double slideSide READ slideSide NOTIFY changed FINAL)
    Q_PROPERTY(double slideInset READ slideInset NOTIFY changed FINAL)
    Q_PROPERTY(double indicatorRaise READ indicatorRaise NOTIFY changed FINAL)
    Q_PROPERTY(double cardsBottomInset READ cardsBottomInset NOTIFY changed FINAL)
    Q_PROPERTY(double gapWidth READ gapWidth NOTIFY changed FINAL)
    Q_PROPERTY(double gapHeight READ gapHeight NOTIFY changed FINAL)
    Q_PROPERTY(bool isSinglePromotion READ isSinglePromotion NOTIFY changed FINAL)

public:
    static constexpr int kIntervalMs = SlidePager::kIntervalMs;
    static constexpr int kSlideDurationMs = SlidePager::kSlideDurationMs;
    static constexpr int kGroupSize = 4;
    // Pages in the view per slide: the show starts at slide count × 10 and the timer brings
    // it back below slide count + 2.
    static constexpr int kPagesPerSlide = 20;

    struct Slide
    {
        QList<Recommendation> group; // empty for a promotion
        std::optional<Promotion> promotion;
    };

    // Where the cards of one page go: rows from top to bottom, each the card indices from the
    // left; `ghostRow` adds an invisible copy of the last row below (two cards keep the
    // geometry of four); `single` draws one large card.
    struct Placement
    {
        QList<QList<int>> rows;
        bool ghostRow = false;
        bool single = false;
    };

    template<class T> static QList<QList<T>> toGroups(const QList<T> &items, int size)
    {
        QList<QList<T>> groups;
        for (qsizetype i = 0; i < items.size(); i += size)
            groups << items.mid(i, size);
        return groups;
    }
    static QList<QList<Recommendation>> toQuadrupleList(const QList<Recommendation> &items)
    {
        return toGroups(items, kGroupSize);
    }
    static QList<Slide> initAllItems(const QList<Recommendation> &recommendations,
                                     const QList<Promotion> &promotions);
    static int initialPageFor(int count) { return count * 10; }
    // The slide index for a page position: the whole page, plus one past the half way.
    static int indexForPage(double page, int count)
    {
        return SlidePager::indexForPage(page, count);
    }
    static Placement placeCards(int count);
    // The card width in a cell (normal) or in the whole page (single): as wide as the cell
    // allows while the card's height still fits.
    static double cardWidth(double cellWidth, double cellHeight, bool single);

    explicit WidgetPromoBarModel(QObject *parent = nullptr);
    ~WidgetPromoBarModel() override;

    QVariantList slides() const { return m_slideMaps; }
    const QList<Slide> &allItems() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int revision() const { return m_revision; }
    // The slide a page shows (page mod n), without copying the whole list to the view.
    Q_INVOKABLE QVariantMap slideAt(int page) const;
    int pageCount() const;
    int initialPage() const { return m_initialPage; }
    bool swipeable() const { return count() > 1; }
    int currentIndex() const { return m_pager.currentIndex(); }
    int slideDurationMs() const { return kSlideDurationMs; }
    double cornerRadius() const { return m_cornerRadius; }
    // What shows outside the rounded corners: the panel the bar stands on.
    QColor cornerColor() const { return m_cornerColor; }
    double slideSide() const { return m_slideSide; }
    double slideInset() const { return m_slideInset; }
    double indicatorRaise() const { return m_indicatorRaise; }
    double cardsBottomInset() const { return m_cardsBottomInset; }
    double gapWidth() const { return m_gapWidth; }
    double gapHeight() const { return m_gapHeight; }
    bool isSinglePromotion() const { return m_promotionCount == 1; }
    double page() const { return m_pager.page(); }

    bool isTimerActive() const { return m_pager.isTimerActive(); }
    int timerInterval() const { return m_pager.timerInterval(); }
    // The auto-advance hook: a shorter interval lets a test watch ticks without waiting.
    void setTimerInterval(int ms) { m_pager.setTimerInterval(ms); }

    // Sets the lists directly (without the store): the slides are built again, the page and
    // the timer stay.
    void setItems(const QList<Recommendation> &recommendations, const QList<Promotion> &promotions);
    // Reads the store (promotions without failed pictures) and the design again.
    Q_INVOKABLE void rebuild();
    // The view's position in pages (fractional while sliding).
    Q_INVOKABLE void onPageChanged(double page);
    // One auto-advance step: what the timer does every 6 seconds.
    Q_INVOKABLE void tick();
    Q_INVOKABLE void startAutoScroll();
    // Card width for a recommendation page of `count` cards in a page of the given size.
    Q_INVOKABLE double cardWidthFor(int count, double pageWidth, double pageHeight) const;
    // The height of a normal card of that width.
    Q_INVOKABLE static double cardHeightFor(double width);
    // A promotion picture failed in its page ("errorWidget "): recorded once, then the screens
    // rebuild after a zero-length delay.
    Q_INVOKABLE void onImageBuildFailed(const QString &url, const QString &error);
    // A promotion picture failed while loading ahead ("Failed show "): recorded once, the
    // screens rebuild at once.
    Q_INVOKABLE void onImageShowFailed(const QString &url, const QString &error);
    Q_INVOKABLE void dispose();

signals:
    void changed();
    void currentIndexChanged();
    void jumpRequested(int page);
    void animateRequested(int page, int durationMs);

private:
    void buildSlideMaps();
    void readMeasures();
    // The store's recommendations and promotions (without failed pictures).
    static std::pair<QList<Recommendation>, QList<Promotion>> readLists();

    QList<Slide> m_items;
    QList<Recommendation> m_recommendations;
    QList<Promotion> m_promotions;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
    QVariantList m_slideMaps;
    int m_revision = 0;
    int m_promotionCount = 0;
    int m_initialPage = 0;
    bool m_started = false;
    SlidePager m_pager;
    double m_cornerRadius = 0;
    QColor m_cornerColor;
    double m_slideSide = 344;
    double m_slideInset = 0;
    double m_indicatorRaise = 20;
    double m_cardsBottomInset = 60;
    double m_gapWidth = 10;
    double m_gapHeight = 10;
};
