#pragma once

#include "SlidePager.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

class EventBusSubscriber;

// The idle slide show of greeting pictures: which picture is on screen, the 6-second
// auto-advance, and the pictures that failed to load dropping out. The view owns the pages
// (page i shows picture i mod n) and reports its position with onPageChanged; this model asks
// it to jump or to animate to a page. The pictures are read anew from the store whenever the
// context changes and at every tick, so a new list shows while the view stays on screen.
class WidgetIdleModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList images READ images NOTIFY changed FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged FINAL)
    Q_PROPERTY(int slideDurationMs READ slideDurationMs CONSTANT FINAL)
    Q_PROPERTY(double indicatorRaise READ indicatorRaise CONSTANT FINAL)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed FINAL)

public:
    static constexpr int kIntervalMs = SlidePager::kIntervalMs;
    static constexpr int kSlideDurationMs = SlidePager::kSlideDurationMs;

    // The picture index for a page position: the whole page, plus one past the half way.
    static int indexForPage(double page, int count)
    {
        return SlidePager::indexForPage(page, count);
    }

    explicit WidgetIdleModel(QObject *parent = nullptr);
    ~WidgetIdleModel() override;

    QStringList images() const { return m_images; }
    int count() const { return int(m_images.size()); }
    int currentIndex() const { return m_pager.currentIndex(); }
    int slideDurationMs() const { return kSlideDurationMs; }
    double indicatorRaise() const { return 20; }
    QColor backgroundColor() const { return m_backgroundColor; }
    double page() const { return m_pager.page(); }

    bool isTimerActive() const { return m_pager.isTimerActive(); }
    int timerInterval() const { return m_pager.timerInterval(); }
    void setTimerInterval(int ms) { m_pager.setTimerInterval(ms); }

    // Reads the pictures again (without the failed ones).
    Q_INVOKABLE void rebuild();
    // The view's position in pages (fractional while sliding).
    Q_INVOKABLE void onPageChanged(double page);
    // One auto-advance step: what the timer does every 6 seconds.
    Q_INVOKABLE void tick();
    // Restarts the 6-second wait.
    Q_INVOKABLE void startAutoScroll();
    // A shown picture failed in its image ("errorWidget "): recorded once, rebuilt after a
    // zero-length delay.
    Q_INVOKABLE void onImageBuildFailed(const QString &url, const QString &error);
    // A picture's loading reported an error ("Failed show "): recorded once, rebuilt at once.
    Q_INVOKABLE void onImageShowFailed(const QString &url, const QString &error);
    // The view is going away: no more ticks.
    Q_INVOKABLE void dispose();
    // The debug overlay's data: no values, titled by the view's state type.
    Q_INVOKABLE QVariantMap onDebugTap() const;

signals:
    void changed();
    void currentIndexChanged();
    void jumpRequested(int page);
    void animateRequested(int page, int durationMs);
    // Every picture has failed: the home screen chooses again (the order layout).
    void picturesGone();

private:
    // Reads the pictures again; announces only a list that differs.
    void refresh();

    QStringList m_images;
    SlidePager m_pager;
    QColor m_backgroundColor;
    std::shared_ptr<EventBusSubscriber> m_contextSubscription;
};
